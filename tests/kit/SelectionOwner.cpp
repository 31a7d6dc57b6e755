#include "tests/kit/SelectionOwner.h"

#include "tests/kit/X11.h"

#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

SelectionOwner::SelectionOwner(Behaviour behaviour) : m_behaviour(behaviour) {
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screen.rem > 1; ++i)
        xcb_screen_next(&screen);
    m_root = screen.data->root;
    m_clipboard = x11::atom(m_connection, "CLIPBOARD");
    m_targets = x11::atom(m_connection, "TARGETS");
    m_incr = x11::atom(m_connection, "INCR");
    m_window = newWindow();
    if (m_behaviour == Behaviour::Restore) {
        // Told whenever the clipboard changes hands, also to nobody.
        const xcb_query_extension_reply_t* xfixes =
            xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (xfixes && xfixes->present) {
            x11::Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
                m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr));
            m_xfixesEvent = xfixes->first_event;
            xcb_xfixes_select_selection_input(m_connection, m_window, m_clipboard,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
            xcb_flush(m_connection);
        }
    }
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_behaviour != Behaviour::Ignore)
        m_thread = std::thread([this] { serve(); });
}

SelectionOwner::SelectionOwner(std::vector<Offer> offers, Behaviour behaviour)
    : SelectionOwner(behaviour) {
    take(std::move(offers), false);
}

std::unique_ptr<SelectionOwner> SelectionOwner::connect(Behaviour behaviour) {
    std::unique_ptr<SelectionOwner> owner(new SelectionOwner(behaviour));
    if (xcb_connection_has_error(owner->m_connection))
        return nullptr;
    return owner;
}

SelectionOwner::~SelectionOwner() {
    m_stop = true;
    if (m_thread.joinable()) {
        wake();
        m_thread.join();
    }
    if (m_wake >= 0)
        ::close(m_wake);
    xcb_disconnect(m_connection);
}

void SelectionOwner::restoreWith(std::vector<Offer> entry, int delayMs, bool evenAfterACopy) {
    const std::lock_guard lock(m_mutex);
    m_restoreEvenAfterACopy = evenAfterACopy;
    if (entry.empty())
        m_restoreEntry.reset();
    else
        m_restoreEntry = std::move(entry);
    m_restoreDelayMs = delayMs;
}

void SelectionOwner::restoreIfDue() {
    if (!m_restoreDue || std::chrono::steady_clock::now() < *m_restoreDue)
        return;
    m_restoreDue.reset();
    std::optional<std::vector<Offer>> entry;
    {
        const std::lock_guard lock(m_mutex);
        entry = m_restoreEntry;
    }
    if (!entry)
        return;
    takeNow(Take{std::move(*entry), false});
    ++m_retakes;
}

bool SelectionOwner::copy(const QByteArray& text, bool newOwner) {
    return take({{"UTF8_STRING", text}, {"text/plain", text}, {"STRING", text}}, newOwner);
}

bool SelectionOwner::take(std::vector<Offer> offers, bool newOwner) {
    if (xcb_connection_has_error(m_connection))
        return false;
    if (!m_thread.joinable())
        return takeNow({std::move(offers), newOwner});
    std::unique_lock lock(m_mutex);
    if (m_ended)
        return false;
    m_take = Take{std::move(offers), newOwner};
    m_tookIt.reset();
    wake();
    m_taken.wait(lock, [this] { return m_tookIt.has_value() || m_ended; });
    return m_tookIt.value_or(false);
}

bool SelectionOwner::takeNow(const Take& take) {
    const xcb_window_t window = take.newOwner ? newWindow() : m_window.load();
    std::vector<Served>& served = m_offers[window];
    served.clear();
    for (const Offer& offer : take.offers)
        served.push_back({atom(offer.target), offer.data});
    m_window = window;
    xcb_set_selection_owner(m_connection, window, m_clipboard, XCB_CURRENT_TIME);
    const x11::Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr));
    m_owns = m_owning = owner && owner->owner == window;
    return m_owns;
}

xcb_atom_t SelectionOwner::atom(const QByteArray& name) {
    // Looked up once: a take needs no round trip but its own.
    const auto known = m_atoms.find(name);
    if (known != m_atoms.end())
        return known->second;
    return m_atoms[name] = x11::atom(m_connection, name);
}

xcb_window_t SelectionOwner::newWindow() {
    const xcb_window_t window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    return window;
}

void SelectionOwner::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

bool SelectionOwner::stillOwns() {
    // A connection of its own for the question: the serving thread reads the other one.
    const x11::Connection asking;
    if (!asking.ok())
        return false;
    const x11::Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        asking.get(), xcb_get_selection_owner(asking.get(), asking.atom("CLIPBOARD")), nullptr));
    return owner && owner->owner == m_window;
}

void SelectionOwner::serve() {
    pollfd ready[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_wake, POLLIN, 0}};
    while (!m_stop && !xcb_connection_has_error(m_connection)) {
        runTake();
        // Every event read so far, also those a take's round trip has queued, before waiting.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            handle(*event);
            std::free(event);
        }
        sendDuePiece();
        restoreIfDue();
        int wait = msUntilDuePiece();
        if (m_restoreDue) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  *m_restoreDue - std::chrono::steady_clock::now())
                                  .count() +
                              1;
            const int restore = int(std::max<decltype(left)>(0, left));
            wait = wait < 0 ? restore : std::min(wait, restore);
        }
        ::poll(ready, 2, wait);
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(m_wake, &count, sizeof count);
    }
    // A take asked for from now on finds the selection not taken.
    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_taken.notify_all();
}

void SelectionOwner::runTake() {
    std::optional<Take> take;
    {
        std::lock_guard lock(m_mutex);
        take.swap(m_take);
    }
    if (!take)
        return;
    const bool took = takeNow(*take);
    std::lock_guard lock(m_mutex);
    m_tookIt = took;
    m_taken.notify_all();
}

void SelectionOwner::handle(const xcb_generic_event_t& event) {
    if (m_xfixesEvent != 0 &&
        (event.response_type & 0x7f) == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        int delay = 0;
        bool evenAfterACopy = false;
        {
            const std::lock_guard lock(m_mutex);
            delay = m_restoreDelayMs;
            evenAfterACopy = m_restoreEvenAfterACopy;
        }
        if (notify.owner == XCB_NONE)
            m_restoreDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
        else if (!evenAfterACopy)
            m_restoreDue.reset(); // somebody copied: nothing to restore
        return;
    }
    if (event.response_type == 0) {
        ++m_errors;
        return;
    }
    switch (event.response_type & 0x7f) {
    case XCB_SELECTION_REQUEST:
        answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
    case XCB_PROPERTY_NOTIFY:
        pieceTaken(reinterpret_cast<const xcb_property_notify_event_t&>(event));
        break;
    case XCB_SELECTION_CLEAR:
        if (reinterpret_cast<const xcb_selection_clear_event_t&>(event).owner != m_window)
            break;
        if (m_behaviour == Behaviour::Retake) {
            xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
            xcb_flush(m_connection);
            ++m_retakes;
        } else {
            m_owning = false;
        }
        break;
    default:
        break;
    }
}

void SelectionOwner::pieceTaken(const xcb_property_notify_event_t& notify) {
    if (notify.state != XCB_PROPERTY_DELETE)
        return;
    for (Trickling& t : m_trickling) {
        if (notify.window != t.requestor || notify.atom != t.property || !t.waiting)
            continue;
        t.waiting = false;
        t.due = std::chrono::steady_clock::now() +
                std::chrono::milliseconds(m_behaviour == Behaviour::Trickle  ? kTrickleMs
                                          : m_behaviour == Behaviour::Stream ? kStreamMs
                                                                             : 0);
    }
    // A transfer whose empty last piece was taken is over.
    std::erase_if(m_trickling, [](const Trickling& t) { return t.finished && !t.waiting; });
}

int SelectionOwner::msUntilDuePiece() const {
    int soonest = -1; // nothing due: an event or a wake-up comes first
    for (const Trickling& t : m_trickling) {
        if (t.waiting || t.finished)
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            t.due - std::chrono::steady_clock::now());
        const int ms =
            static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count() + 1));
        soonest = soonest < 0 ? ms : std::min(soonest, ms);
    }
    return soonest;
}

void SelectionOwner::sendDuePiece() {
    for (Trickling& t : m_trickling) {
        if (t.waiting || t.finished || std::chrono::steady_clock::now() < t.due)
            continue;
        // One byte when trickling, else a full piece; or the empty piece that ends the
        // transfer.
        const qsizetype piece = m_behaviour == Behaviour::Trickle ? 1 : kPieceBytes;
        const auto length = static_cast<uint32_t>(std::min(piece, t.data.size() - t.sent));
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8,
                            length, t.data.constData() + t.sent);
        t.sent += length;
        t.finished = length == 0;
        t.waiting = true;
    }
    xcb_flush(m_connection);
}

void SelectionOwner::answer(const xcb_selection_request_event_t& request) {
    // An old requestor names no property: the target is the property.
    const xcb_atom_t asked = request.property == XCB_NONE ? request.target : request.property;
    xcb_atom_t property = XCB_NONE;
    const std::vector<Served>& offers = m_offers[request.owner];
    const bool serves = m_behaviour == Behaviour::Serve || m_behaviour == Behaviour::Retake ||
                        m_behaviour == Behaviour::Late || m_behaviour == Behaviour::Restore ||
                        m_behaviour == Behaviour::Stream;
    if (request.target == m_targets) {
        std::vector<xcb_atom_t> list{m_targets};
        for (const Served& offer : offers)
            list.push_back(offer.target);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, asked,
                            XCB_ATOM_ATOM, 32, static_cast<uint32_t>(list.size()), list.data());
        property = asked;
    } else {
        ++m_dataRequests;
        if (m_behaviour == Behaviour::ListOnly)
            return; // listed, but the request is never answered
        if (m_behaviour == Behaviour::Late)
            std::this_thread::sleep_for(std::chrono::milliseconds(kLateMs));
        const auto offer = std::find_if(offers.begin(), offers.end(), [&](const Served& o) {
            return o.target == request.target;
        });
        if (offer != offers.end() &&
            (m_behaviour == Behaviour::Trickle || m_behaviour == Behaviour::Stream ||
             (serves && offer->data.size() > kPieceBytes))) {
            // Told of the reader's deletions, which ask for the next piece.
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(m_connection, request.requestor, XCB_CW_EVENT_MASK, &mask);
            const auto size = static_cast<uint32_t>(offer->data.size());
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, asked,
                                m_incr, 32, 1, &size);
            // A new request of the same requestor into the same property replaces its last.
            std::erase_if(m_trickling, [&](const Trickling& t) {
                return t.requestor == request.requestor && t.property == asked;
            });
            m_trickling.push_back({request.requestor, asked, offer->target, offer->data});
            property = asked;
        } else if (offer != offers.end() && (serves || m_behaviour == Behaviour::Rewrite)) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, asked,
                                offer->target, 8, static_cast<uint32_t>(offer->data.size()),
                                offer->data.constData());
            property = asked;
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(m_connection);
    if (m_behaviour == Behaviour::Rewrite && property != XCB_NONE && request.target != m_targets) {
        const auto offer = std::find_if(offers.begin(), offers.end(), [&](const Served& o) {
            return o.target == request.target;
        });
        std::this_thread::sleep_for(
            std::chrono::microseconds(kRewriteAfterUs[m_rewrites++ % std::size(kRewriteAfterUs)]));
        const QByteArray other = rewritten(offer->data);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, asked,
                            offer->target, 8, static_cast<uint32_t>(other.size()),
                            other.constData());
        xcb_flush(m_connection);
    }
}

QByteArray SelectionOwner::rewritten(QByteArray data) {
    for (char& c : data)
        c = c == 'a' ? 'b' : 'a';
    return data;
}
