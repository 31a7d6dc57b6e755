#pragma once

// Waiting for something another process does, without running this process's event loop.
#include <QDeadlineTimer>
#include <QThread>

// Asks `done` every 20 ms until it holds or `timeoutMs` has passed; whether it holds.
template <typename Done> bool waitUntil(Done done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}
