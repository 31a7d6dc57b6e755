#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace host {

// A thread of the program's own for the work the window must not wait for (a capture's
// append, a picture's save): the window's thread hands it one piece of work at a time and
// goes on handling its events until that is done, but for the user's input, which waits
// until then (so no command the user gives runs in the middle of a capture). What the work
// raises is raised again on the window's thread.
//
// The thread is made with the first piece of work and sleeps between pieces, with no
// wake-ups.
class AsideThread final {
public:
    AsideThread() = default;
    ~AsideThread();
    AsideThread(const AsideThread&) = delete;
    AsideThread& operator=(const AsideThread&) = delete;

    // Runs `work` there and returns once it has ended. Called on the window's thread, never
    // from inside a piece of work.
    void run(const std::function<void()>& work);
    // Returns once no work is under way, and keeps any from starting afterwards: the program
    // ends then, never in the middle of a write. Called once, at the end, from any thread but
    // this one.
    void stopBetweenPieces();

private:
    // How long the window waits for a piece of work before it goes on with its events.
    static constexpr std::chrono::milliseconds kMoment{2};

    void serve();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::condition_variable m_finished;
    const std::function<void()>* m_work = nullptr;
    std::exception_ptr m_raised;
    std::atomic<bool> m_done{false};
    bool m_ending = false;
    // On the window's thread: a piece of work is under way.
    bool m_running = false;
    // Held for the length of each piece of work.
    std::mutex m_working;
    std::thread m_thread;
};

} // namespace host
