#pragma once

#include "host/x11/ClipboardCopy.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

// Reads the X11 CLIPBOARD selection on a thread of its own, over an X connection of its own,
// so that no clipboard owner, however slow, silent or large, ever holds up the window.
//
// It follows the owner (XFixes notices, or a look five times a second where the server has no
// XFixes) and reads every new owner once, as it comes: its targets, then the text and the
// picture it offers, each handed on whole as a ClipboardCopy; the text of an owner that
// offers no picture is handed on as soon as the owner has answered for it, and goes on
// arriving (TextFeed). An owner keeps its
// read as long as it makes progress: it has a minute for each first answer and ten seconds
// between the pieces of a long transfer. A read is abandoned the moment a newer owner takes
// the clipboard (nothing handed on, or a text handed on early given up), and the newer one is
// read at once. An owner that could not be read
// (silent, or it broke off) is tried again while it owns the clipboard, at growing intervals.
// An owner that offers nothing the program captures is handed on as nothing and left alone.
//
// Every answer is matched to its request (requestor, selection, target and property; a
// refusal by the request's time), and each request goes into a property of its own, so that
// a late answer from an owner given up on is never taken for another's.
class SelectionReader final {
public:
    struct Patience {
        std::chrono::milliseconds firstAnswer{60000};
        std::chrono::milliseconds betweenPieces{10000};
        // The first wait before an owner that could not be read is tried again; it doubles
        // up to the longest.
        std::chrono::milliseconds firstRetry{1000};
        std::chrono::milliseconds longestRetry{64000};
    };
    // Called on the reader's thread for each owner read, in the order they came.
    using Deliver = std::function<void(ClipboardCopy)>;

    // Connects to the display named by DISPLAY and starts reading; nullptr when it cannot.
    static std::unique_ptr<SelectionReader> start(Deliver deliver, Patience patience);
    ~SelectionReader();
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    // Empties the clipboard of the owner that `copy` was read from, by that owner's own time,
    // unless a newer owner has taken it meanwhile (also in the same server millisecond).
    void empty(const ClipboardCopy& copy);
    // Empties the clipboard of whatever owns it now, read or not, and returns once that is
    // done (a round trip to the server, never a wait for an owner): copies with a serial up to
    // the one returned belong to the owners it dismissed, and one made after the call is
    // never dismissed by it.
    quint64 dismiss();
    // The window is done with a copy that held `bytes` (ClipboardCopy::bytes when handed on):
    // room for the next read. The copy is let go of on the reader's thread, where giving a
    // large one back to the system holds up nobody.
    void taken(ClipboardCopy copy, qsizetype bytes);

    // Whether the server follows the owner with XFixes.
    bool followsOwner() const { return m_followsOwner; }

    struct Session;

private:
    struct Command {
        enum class Kind { Empty, Dismiss, Taken } kind;
        quint64 serial = 0;
        std::uint32_t window = 0;
        std::uint32_t time = 0;
        qsizetype bytes = 0;
        std::shared_ptr<ClipboardCopy> dropped;
    };
    explicit SelectionReader(std::unique_ptr<Session> session);
    void post(Command command);

    std::unique_ptr<Session> m_session;
    bool m_followsOwner = false;
    std::thread m_thread;
};

} // namespace host
