#pragma once

// "Save to a file" chosen in the executable's window with the keyboard, as a person would:
// the option is not kept in the settings, and there is no other way from outside.
#include "bench/support/WindowKeys.h"

#include <QDeadlineTimer>
#include <QThread>

#include <sys/types.h>

namespace reliability {

// Waits for the program's window (a busy machine may take a while to show it), then presses
// Tab, from the Minimize button to the bitmap options, and Down, to "Save to a file". False
// when the window never came.
inline bool chooseSaveToAFile(pid_t pid) {
    QThread::msleep(1500); // past the start-up and the window's first paints
    QDeadlineTimer deadline(15000);
    while (!bench::pressKeys(pid, {0xff09, 0xff54})) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
    QThread::msleep(300);
    return true;
}

} // namespace reliability
