#include "capture/PollTimer.h"

PollTimer::PollTimer() {
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &PollTimer::timeout);
}

void PollTimer::start() {
    m_running = true;
    if (m_needed)
        m_timer.start();
    Q_EMIT started();
}

void PollTimer::stop() {
    m_running = false;
    m_timer.stop();
}

void PollTimer::setNeeded(bool needed) {
    if (needed == m_needed)
        return;
    m_needed = needed;
    if (!m_needed)
        m_timer.stop();
    else if (m_running)
        m_timer.start();
}
