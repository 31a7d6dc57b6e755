#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace host {

// Where the note of the next append is written and put on the disk ahead of it, once an
// append has ended: on a thread of its own, so that neither the capture that just ended nor
// the next one waits for that flush (the next one only when it comes while the flush is still
// under way). One piece of work at a time; one posted while another waits takes its place.
// The thread is made with the first piece and sleeps between pieces, with no wake-ups.
class NoteAhead final {
public:
    NoteAhead() = default;
    // Drops a piece not begun and waits for the one under way.
    ~NoteAhead();
    NoteAhead(const NoteAhead&) = delete;
    NoteAhead& operator=(const NoteAhead&) = delete;

    void post(std::function<void()> work);
    // Drops a piece not begun and returns once none is under way: what the work uses is the
    // caller's alone until the next post.
    void settle();

private:
    void serve();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::function<void()> m_work;
    bool m_busy = false;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace host
