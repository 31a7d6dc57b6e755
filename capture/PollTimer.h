#pragma once

#include <QObject>
#include <QTimer>

// The poll timer: running or paused, as the steps of a tick switch it. While it runs it fires
// every interval, but only as long as there is something to poll for: when the clipboard
// is known to be empty it sleeps, with no wake-ups at all, until told otherwise.
class PollTimer final : public QObject {
    Q_OBJECT

public:
    PollTimer();

    // Running again (also when it already runs: the interval starts afresh).
    void start();
    // Paused: no ticks until started again.
    void stop();
    // Running, whether or not it sleeps.
    bool isActive() const { return m_running; }

    void setInterval(int milliseconds) { m_timer.setInterval(milliseconds); }
    int interval() const { return m_timer.interval(); }

    // Whether a running timer has anything to poll for. Waking up again restarts the interval.
    void setNeeded(bool needed);
    bool needed() const { return m_needed; }
    // Whether it wakes the program: running and needed.
    bool firing() const { return m_timer.isActive(); }

Q_SIGNALS:
    void timeout();
    // Every start, after the state has changed.
    void started();

private:
    QTimer m_timer;
    bool m_running = false;
    bool m_needed = true;
};
