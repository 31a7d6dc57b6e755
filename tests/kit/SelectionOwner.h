#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// A CLIPBOARD owner on an X connection of its own, for the answers xclip cannot give. It
// lists the given targets in TARGETS and, depending on its behaviour, serves them, refuses
// every one of them, lists them but never answers a request for one, never reads a request
// at all (not even TARGETS), sends the data in pieces (INCR) of one byte each, every
// kTrickleMs, always just within a reader's patience, or serves and takes the selection back
// the moment anybody else (a clear) takes it, as a clipboard keeper does.
class XcbOwner final {
public:
    enum class Behaviour { Serve, Refuse, ListOnly, Ignore, Trickle, Retake };
    static constexpr int kTrickleMs = 1500;
    // Served data longer than this goes in pieces of this size (INCR).
    static constexpr qsizetype kPieceBytes = 256 * 1024;
    struct Offer {
        QByteArray target;
        QByteArray data;
    };

    XcbOwner(std::vector<Offer> offers, Behaviour behaviour);
    ~XcbOwner();
    XcbOwner(const XcbOwner&) = delete;
    XcbOwner& operator=(const XcbOwner&) = delete;

    // Whether it took the selection.
    bool owns() const { return m_owns; }
    // Whether it still holds the selection now, as the server sees it.
    bool stillOwns();
    // Requests for a target other than TARGETS that reached it.
    int dataRequests() const { return m_dataRequests; }
    // How often it took the selection back.
    int retakes() const { return m_retakes; }

private:
    struct Served {
        xcb_atom_t target;
        QByteArray data;
    };

    // A transfer in pieces: where it goes, what is left, when the next piece is due.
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

    void serve();
    void answer(const xcb_selection_request_event_t& request);
    void pieceTaken(const xcb_property_notify_event_t& notify);
    void sendDuePiece();

    Behaviour m_behaviour;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    Trickling m_trickling;
    std::vector<Served> m_offers;
    bool m_owns = false;
    std::atomic<int> m_dataRequests{0};
    std::atomic<int> m_retakes{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
