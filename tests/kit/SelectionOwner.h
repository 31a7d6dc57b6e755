#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Another program that copies, in a thread of this process with an X connection of its own:
// it takes the CLIPBOARD selection and lists the given targets in TARGETS. For the answers
// xclip cannot give, and for copies faster than a new xclip can start for each; just as
// foreign to the program's clipboard.
//
// Depending on its behaviour it serves the targets (data longer than kPieceBytes in pieces,
// INCR, as any owner sends it), refuses every one of them, lists them but never answers a
// request for one, never reads a request at all (not even TARGETS), sends the data in pieces
// of one byte each, every kTrickleMs, sends it in full pieces but slowly (Stream), as a program
// handing over a large copy over a slow link does, serves the data only kLateMs after it was
// asked for, as a
// large program busy making its copy does, serves and takes the selection back the moment
// anybody else (a clear) takes it, or serves and, as a clipboard keeper that restores the
// clipboard when it is emptied, takes it with an entry of its own (restoreWith) some time after
// nobody owns it, or serves the data in one answer however long it is and then, against the
// rules, writes other bytes of the same length over it (Rewrite), a moment later each time
// (kRewriteAfterUs, one after the other).
class SelectionOwner final {
public:
    enum class Behaviour {
        Serve,
        Refuse,
        ListOnly,
        Ignore,
        Trickle,
        Stream,
        Late,
        Retake,
        Restore,
        Rewrite
    };
    static constexpr int kTrickleMs = 1500;
    // Stream: a piece of kPieceBytes every kStreamMs, a quarter of a megabyte a second.
    static constexpr int kStreamMs = 1000;
    static constexpr int kLateMs = 4000;
    static constexpr int kRewriteAfterUs[] = {0, 200, 500, 1000, 2000, 4000};
    // What Rewrite writes over the data it served.
    static QByteArray rewritten(QByteArray data);
    // Served data longer than this goes in pieces of this size (INCR).
    static constexpr qsizetype kPieceBytes = 256 * 1024;
    struct Offer {
        QByteArray target;
        QByteArray data;
    };

    // Takes the selection at once with `offers`.
    SelectionOwner(std::vector<Offer> offers, Behaviour behaviour);
    // Serving, but owning nothing until copy(); nullptr when the display cannot be opened.
    static std::unique_ptr<SelectionOwner> connect(Behaviour behaviour = Behaviour::Serve);

    // Restore: the entry it puts on the clipboard `delayMs` after the clipboard was emptied
    // (by anybody), through the window of its last take; none until this is called, nor
    // after it is called with no entry. A copy made meanwhile cancels it, unless
    // `evenAfterACopy` (a keeper that acts on the emptying late, over the next copy).
    void restoreWith(std::vector<Offer> entry, int delayMs, bool evenAfterACopy = false);
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    // Takes the selection with `text` (as UTF8_STRING, text/plain and STRING); returns once the
    // server has made it the owner. With `newOwner`, through a window made for this copy, as
    // when each copy comes from another program (the windows of earlier copies still answer
    // for their own texts).
    bool copy(const QByteArray& text, bool newOwner = false);

    // Whether it took the selection, the last time it took it.
    bool owns() const { return m_owns; }
    // Whether nobody has taken or cleared the selection since.
    bool owning() const { return m_owning; }
    // Whether it still holds the selection now, as the server sees it.
    bool stillOwns();
    // Requests for a target other than TARGETS that reached it.
    int dataRequests() const { return m_dataRequests; }
    // How often it took the selection back.
    int retakes() const { return m_retakes; }
    // Errors the server sent it (an answer written to a window that is gone, say), which an
    // owner built on the X library's defaults ends on.
    int errors() const { return m_errors; }

private:
    struct Served {
        xcb_atom_t target;
        QByteArray data;
    };
    // A take of the selection asked for by another thread.
    struct Take {
        std::vector<Offer> offers;
        bool newOwner = false;
    };

    // A transfer in pieces: where it goes, what is left, when the next piece is due. Several
    // readers may take pieces at once.
    struct Trickling {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        xcb_atom_t type = XCB_NONE;
        QByteArray data;
        qsizetype sent = 0;
        bool finished = false;
        std::chrono::steady_clock::time_point due{};
        bool waiting = true; // for the reader to take the last piece
    };

    explicit SelectionOwner(Behaviour behaviour);
    bool take(std::vector<Offer> offers, bool newOwner);
    bool takeNow(const Take& take);
    xcb_atom_t atom(const QByteArray& name);
    xcb_window_t newWindow();
    void wake();
    void serve();
    void runTake();
    void handle(const xcb_generic_event_t& event);
    void answer(const xcb_selection_request_event_t& request);
    void pieceTaken(const xcb_property_notify_event_t& notify);
    void sendDuePiece();
    int msUntilDuePiece() const;
    void restoreIfDue();

    Behaviour m_behaviour;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    std::atomic<xcb_window_t> m_window{XCB_NONE}; // the owner of the latest take
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    // Each owner window's offers, and the targets' atoms: the serving thread's alone once it
    // runs.
    std::map<xcb_window_t, std::vector<Served>> m_offers;
    std::map<QByteArray, xcb_atom_t> m_atoms;
    // The transfers under way, one for each requestor and property.
    std::vector<Trickling> m_trickling;
    std::atomic<bool> m_owns{false};
    std::atomic<bool> m_owning{false};
    std::atomic<int> m_dataRequests{0};
    std::size_t m_rewrites = 0;
    std::atomic<int> m_retakes{0};
    std::atomic<int> m_errors{0};

    // Takes asked for by other threads are made by the serving thread, the only reader of
    // the connection once it runs, so that no event it waits for is read by somebody else.
    std::mutex m_mutex;
    std::condition_variable m_taken;
    std::optional<Take> m_take;
    std::optional<bool> m_tookIt;
    bool m_ended = false; // the serving thread has ended
    std::optional<std::vector<Offer>> m_restoreEntry;
    int m_restoreDelayMs = 0;
    bool m_restoreEvenAfterACopy = false;
    // The serving thread's: when the next restore is due.
    std::optional<std::chrono::steady_clock::time_point> m_restoreDue;
    uint8_t m_xfixesEvent = 0;
    int m_wake = -1; // an eventfd that wakes the serving thread
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
