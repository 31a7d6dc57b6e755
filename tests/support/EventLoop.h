#pragma once

// Keeping the event loop, and so the program's timers, running while a test waits.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

// Runs the event loop for a while.
inline void runFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs the event loop until `done` holds or the time is up; whether it holds.
template <typename Done> bool runUntil(Done done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
