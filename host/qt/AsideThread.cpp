#include "host/qt/AsideThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

namespace host {

AsideThread::~AsideThread() {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void AsideThread::run(const std::function<void()>& work) {
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
    // Without an event loop there is nothing to keep going; and work asked for by an event
    // handled while other work is under way (nothing the program does) runs on the spot.
    if (!dispatcher || m_running) {
        work();
        return;
    }
    m_running = true;
    struct Over {
        bool& running;
        ~Over() { running = false; }
    } over{m_running};
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { serve(); });
        m_done.store(false, std::memory_order_relaxed);
        m_raised = nullptr;
        m_work = &work;
    }
    m_changed.notify_all();
    // Most work (a small text's append) is over in a moment, and is waited for as it is: the
    // events that would run meanwhile (a repaint, say) would only hold up the end of the
    // capture. Past that moment the window goes on: painting, timers, the clipboard's notices,
    // a signal's request to end (which waits for the work, see stopBetweenPieces). The user's
    // input is kept for later.
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_finished.wait_for(lock, kMoment,
                            [this] { return m_done.load(std::memory_order_acquire); });
    }
    while (!m_done.load(std::memory_order_acquire))
        dispatcher->processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::WaitForMoreEvents);
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_raised)
        std::rethrow_exception(std::exchange(m_raised, nullptr));
}

void AsideThread::stopBetweenPieces() {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    // Held by a piece under way until its end; none starts once ending is set.
    const std::lock_guard<std::mutex> waited(m_working);
}

void AsideThread::serve() {
    QAbstractEventDispatcher* const window = QAbstractEventDispatcher::instance(
        QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr);
    for (;;) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_ending || m_work; });
        if (m_ending)
            return;
        const std::function<void()>* const work = std::exchange(m_work, nullptr);
        const std::lock_guard<std::mutex> working(m_working);
        lock.unlock();
        std::exception_ptr raised;
        try {
            (*work)();
        } catch (...) {
            raised = std::current_exception();
        }
        lock.lock();
        m_raised = raised;
        m_done.store(true, std::memory_order_release);
        lock.unlock();
        m_finished.notify_all();
        if (window)
            window->wakeUp();
    }
}

} // namespace host
