#include "host/posix/NoteAhead.h"

namespace host {

NoteAhead::~NoteAhead() {
    {
        const std::lock_guard lock(m_lock);
        m_ending = true;
        m_work = nullptr;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void NoteAhead::post(std::function<void()> work) {
    {
        const std::lock_guard lock(m_lock);
        m_work = std::move(work);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { serve(); });
    }
    m_changed.notify_all();
}

void NoteAhead::settle() {
    std::unique_lock lock(m_lock);
    m_work = nullptr;
    m_changed.wait(lock, [this] { return !m_busy; });
}

void NoteAhead::serve() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_ending || m_work; });
        if (m_ending)
            return;
        const std::function<void()> work = std::move(m_work);
        m_work = nullptr;
        m_busy = true;
        lock.unlock();
        try {
            work();
        } catch (...) {
            // Nothing written ahead (no memory for it): the next append writes its own note.
        }
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

} // namespace host
