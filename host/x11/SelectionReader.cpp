#include "host/x11/SelectionReader.h"

#include "host/x11/Latin1Text.h"
#include "host/x11/PictureDecoding.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// The largest transfers accepted; larger ones are abandoned and left on the clipboard.
constexpr qsizetype kTextLimit = qsizetype(512) << 20;
constexpr qsizetype kPictureLimit = qsizetype(256) << 20;
constexpr qsizetype kTargetsLimit = qsizetype(1) << 20;
// A value longer than this is read in parts of this size, this many asked for ahead of the one
// taken (see Session::take).
constexpr qsizetype kValuePart = qsizetype(256) << 10;
constexpr size_t kPartsAhead = 3;

// How much the window may have still to take before the next owner is read: an owner is
// left where it is (owning the clipboard, unread) until there is room.
constexpr int kMostCopiesWaiting = 256;
constexpr qsizetype kMostBytesWaiting = qsizetype(1) << 30;
// Past this size a copy let go of is given back to the system at once.
constexpr qsizetype kGiveBackFrom = qsizetype(4) << 20;

// An owner that takes the clipboard this soon (server time) after the program emptied it,
// nobody in between, through a window that was there before the emptying, is putting an
// entry back, as a clipboard keeper does. A window made since is another program's copy (the
// server hands the window ids of a client that has gone to the next one: a new program may
// own the clipboard through a window of the very id just emptied). A window that has put an
// entry back before does so also when another owner came in between: a keeper that acts on
// the emptying late puts its entry over the next copy.
constexpr std::uint32_t kPutBackMs = 1500;
// The windows made since the last emptying that are noted; past that many, any owner counts
// as new.
constexpr size_t kMostNewWindows = 4096;
// The keepers' windows remembered; there are seldom more than one or two.
constexpr size_t kMostKeepers = 64;
// Without XFixes the owner is looked at this often.
constexpr std::chrono::milliseconds kOwnerLook{200};
// A request that reached its owner before a newer one took the clipboard is waited for this
// long still: an owner answers a small request at once, and the newer copy waits no longer.
// A transfer in pieces is given up the moment a newer owner comes.
constexpr std::chrono::milliseconds kAnswerAfterSuperseded{100};

enum Name : int {
    kClipboard,
    kTargets,
    kTimestamp,
    kIncr,
    kUtf8String,
    kTextPlainUtf8,
    kTextPlain,
    kText,
    kServerTime,
    kProperty0,
};
// Each request goes into the next of these properties of our window, so that the late
// answer to a request given up on lands where nobody reads. An owner still sending a
// transfer in pieces that was given up on writes its next piece into its property whenever
// that is deleted, so a window such a request went to is retired for a new one (see
// Session::renewSpoiltWindows), and kept this long before it is destroyed: an owner that
// writes its late answer to a window that is gone gets an error, and one built on the X
// library's defaults (xclip) ends on it, taking its copy with it.
constexpr int kPropertyCount = 8;
constexpr std::chrono::seconds kRetiredWindowKept{60};
// Never more retired windows than this kept: the oldest goes first.
constexpr size_t kMostRetiredWindows = 64;
constexpr int kFixedNames = kProperty0 + kPropertyCount;

constexpr std::array<const char*, kProperty0> kNames = {
    "CLIPBOARD",  "TARGETS",     "TIMESTAMP",
    "INCR",       "UTF8_STRING", "text/plain;charset=utf-8",
    "text/plain", "TEXT",        "CAPTORIX_SERVER_TIME",
};

// xcb replies and events are malloc'd.
struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <typename T> using Owned = std::unique_ptr<T, FreeDeleter>;
using Event = Owned<xcb_generic_event_t>;

// Why a read stopped before its end.
enum class Stop { Refused, TooLarge, TimedOut, Superseded, Ended, Broken };
struct Interrupted {
    Stop why;
};

// Makes the pages for the next `length` bytes of a buffer with room reserved for them present
// in one call: a chunk of a large transfer copied into fresh memory otherwise takes a page
// fault for every 4 KiB, which costs more than the copy itself.
void prepareRoom(QByteArray& out, qsizetype length) {
#ifdef MADV_POPULATE_WRITE
    constexpr qsizetype kWorthIt = qsizetype(256) << 10;
    if (length < kWorthIt || out.capacity() - out.size() < length)
        return;
    static const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    char* const end = out.data() + out.size();
    const uintptr_t from = (reinterpret_cast<uintptr_t>(end) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(end) + uintptr_t(length)) & ~(page - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE); // a hint
#else
    Q_UNUSED(out);
    Q_UNUSED(length);
#endif
}

// Gathers a text in the pieces it arrives in (see ClipboardCopy::Text); Latin-1 (STRING) is
// turned into UTF-8 piece by piece, each byte being a character of its own. The text may go to
// a feed instead, handed on as soon as its owner has answered, before any of it has come:
// `early` makes it, or leaves the text to be gathered here. The feed has each piece as it
// comes, and the length of a text in one answer before its first byte (Latin-1 grows by an
// unknown amount: only as where to reserve room).
class TextCollector {
public:
    using Early = std::function<std::shared_ptr<TextFeed>()>;
    TextCollector(bool latin1, Early early) : m_latin1(latin1), m_early(std::move(early)) {}
    // The owner has answered: what it sends is on the server.
    void answered() {
        if (m_early && !m_feed)
            m_feed = m_early();
    }
    void expect(qsizetype whole) {
        if (m_feed && !m_latin1)
            m_feed->announceExactly(whole);
        else if (m_feed)
            m_feed->announce(whole);
    }
    void incremental(qsizetype announced) {
        if (m_feed)
            m_feed->announce(announced);
    }
    void receive(const char* data, qsizetype size) {
        QByteArray piece(data, size);
        if (m_latin1)
            piece = latin1ToUtf8(piece);
        if (m_feed)
            m_feed->add(std::move(piece));
        else
            m_text.append(std::move(piece));
    }
    bool fed() const { return m_feed != nullptr; }
    // The end of the transfer: whole, or given up.
    void end(bool whole) {
        if (!m_feed)
            return;
        if (whole)
            m_feed->end();
        else
            m_feed->giveUp();
    }
    ClipboardCopy::Text take() { return std::move(m_text); }

private:
    bool m_latin1;
    Early m_early;
    std::shared_ptr<TextFeed> m_feed;
    ClipboardCopy::Text m_text;
};

// Takes a transfer that is not wanted, to let its owner go on.
struct Discarded {
    void answered() {}
    void expect(qsizetype) {}
    void incremental(qsizetype) {}
    void receive(const char*, qsizetype) {}
};

// Gathers a transfer into one block, with room for what the owner announced reserved (never
// more than the limit: an owner may announce far more than it sends).
class Collector {
public:
    void answered() {}
    void incremental(qsizetype atLeast) { expect(atLeast); }
    void expect(qsizetype atLeast) {
        if (atLeast > m_bytes.capacity())
            m_bytes.reserve(atLeast);
    }
    void receive(const char* data, qsizetype size) {
        prepareRoom(m_bytes, size);
        m_bytes.append(data, size);
    }
    QByteArray take() {
        if (m_bytes.capacity() > m_bytes.size() + m_bytes.size() / 4 + 65536)
            m_bytes.squeeze();
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
};

} // namespace

struct SelectionReader::Session {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_window_t window = XCB_NONE;
    // The window the text asked for ahead of its turn is received on: events on one window
    // cannot be taken by an owner for the other's transfer.
    xcb_window_t aheadWindow = XCB_NONE;
    // A request given up on may still be answered on its window, and a transfer in pieces
    // given up on goes on there whenever its property is deleted: such a window is replaced
    // before it is asked on again.
    bool spoilt = false;
    // Windows retired so, and when.
    struct Retired {
        xcb_window_t window;
        Clock::time_point at;
    };
    std::deque<Retired> retired;
    std::array<xcb_atom_t, kFixedNames> atoms{};
    std::array<xcb_atom_t, 5> textTargets{};
    std::vector<std::pair<xcb_atom_t, const PictureKind*>> pictureTargets;
    bool xfixes = false;
    uint8_t xfixesFirstEvent = 0;
    int propertyIndex = 0;
    int wake = -1;

    Patience patience;
    Deliver deliver;

    std::mutex mutex;
    std::vector<Command> commands;
    // Dismissals asked for and done, and the serial the last one reached; under `mutex`.
    std::condition_variable dismissals;
    quint64 dismissalsAsked = 0;
    quint64 dismissalsDone = 0;
    quint64 dismissedThrough = 0;
    std::atomic<bool> ending{false};

    // The owner as last reported; its serial changes with every change of owner.
    struct Owner {
        xcb_window_t window = XCB_NONE;
        xcb_timestamp_t time = 0;
        quint64 serial = 0;
        PutBack putBack = PutBack::No;
    };
    Owner current;
    quint64 serials = 0;
    // The current owner has been read (or there is nothing to read of it).
    bool currentDone = true;
    // An owner that could not be read is tried again at this time.
    quint64 retrySerial = 0;
    Clock::time_point retryAt{};
    std::chrono::milliseconds retryGap{};

    // Our own emptying of the clipboard, for telling a put-back: sent and not yet seen, and
    // when the server reported it (server time), until the next owner comes.
    bool emptySent = false;
    bool emptySeen = false;
    bool emptiedAtStart = false;
    std::unordered_set<xcb_window_t> newWindows;
    bool tooManyNewWindows = false;
    xcb_timestamp_t emptiedAt = 0;
    Clock::time_point emptiedLocally{};
    // Whether the last emptying the server reported was ours.
    bool lastEmptyOurs = false;
    // The windows that have put an entry back: a keeper's. One may put its entry back late,
    // over the next program's copy, and that is a put-back all the same when it comes soon
    // after our emptying.
    std::unordered_set<xcb_window_t> keepers;

    // Requests sent ahead of the one waited for, and the answers that came for them early.
    struct Request {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t target = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        bool reachedOwner = false; // passed to the owner it was meant for
    };
    std::vector<Request> ahead;
    std::vector<Event> early;

    Clock::time_point nextOwnerLook{};
    int copiesWaiting = 0;
    qsizetype bytesWaiting = 0;
    // The copy being read was handed on before its text had come whole.
    bool handedOnEarly = false;
    // The texts handed on before they had come, counted among the bytes waiting once they were
    // in, until the window is done with them.
    std::unordered_map<const TextFeed*, qsizetype> fedCounted;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        for (const Retired& r : retired)
            xcb_destroy_window(connection, r.window);
        if (window != XCB_NONE)
            xcb_destroy_window(connection, window);
        if (aheadWindow != XCB_NONE)
            xcb_destroy_window(connection, aheadWindow);
        if (connection)
            xcb_disconnect(connection);
        if (wake >= 0)
            ::close(wake);
    }

    static std::unique_ptr<Session> open();

    bool broken() const { return xcb_connection_has_error(connection) != 0; }

    // Whether `owner`, taking the clipboard now, puts an entry back; `soon` when it comes soon
    // enough after the emptying.
    // `keeperSoon` when it comes soon enough after the last emptying, whoever came between.
    PutBack putBackBy(xcb_window_t owner, bool soon, bool keeperSoon) {
        if (owner == XCB_NONE || tooManyNewWindows || newWindows.count(owner))
            return PutBack::No;
        if (!soon && !(keeperSoon && keepers.count(owner)))
            return PutBack::No;
        if (keepers.size() < kMostKeepers)
            keepers.insert(owner);
        return emptiedAtStart ? PutBack::AfterStart : PutBack::AfterCapture;
    }

    void setOwner(xcb_window_t owner, xcb_timestamp_t time, PutBack putBack) {
        current = Owner{owner, time, ++serials, owner != XCB_NONE ? putBack : PutBack::No};
        currentDone = owner == XCB_NONE;
        retryGap = patience.firstRetry;
    }

    // --- following the owner ---------------------------------------------------------------

    // Takes note of an event that no request waits for. `inUse` is the property a request
    // in progress receives into.
    void absorb(const xcb_generic_event_t& event, xcb_atom_t inUse) {
        const uint8_t type = event.response_type & 0x7f;
        if (xfixes && type == xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto& notify =
                reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
            if (notify.selection != atoms[kClipboard])
                return;
            if (notify.subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) {
                // The owner's window or connection is gone: nobody owns the clipboard.
                emptySent = emptySeen = lastEmptyOurs = false;
                setOwner(XCB_NONE, 0, PutBack::No);
                return;
            }
            if (notify.owner == XCB_NONE) {
                emptySeen = lastEmptyOurs = emptySent;
                emptySent = false;
                emptiedAt = notify.timestamp;
                setOwner(XCB_NONE, 0, PutBack::No);
                return;
            }
            // A keeper's window over another program's copy; over its own entry it is taking
            // the clipboard again, which is no put-back.
            const bool soon = notify.timestamp - emptiedAt <= kPutBackMs;
            const PutBack putBack =
                putBackBy(notify.owner, emptySeen && soon,
                          lastEmptyOurs && soon && current.window != notify.owner);
            emptySent = emptySeen = false;
            setOwner(notify.owner, notify.selection_timestamp, putBack);
        } else if (type == XCB_CREATE_NOTIFY) {
            if (newWindows.size() < kMostNewWindows)
                newWindows.insert(reinterpret_cast<const xcb_create_notify_event_t&>(event).window);
            else
                tooManyNewWindows = true;
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            if (notify.requestor != window && notify.requestor != aheadWindow)
                return;
            // The answer to a request sent ahead, before its turn: kept for it.
            for (const Request& request : ahead)
                if (answers(notify, request)) {
                    auto* kept = static_cast<xcb_generic_event_t*>(std::malloc(sizeof notify));
                    if (kept) {
                        std::memcpy(kept, &notify, sizeof notify);
                        early.emplace_back(kept);
                        return;
                    }
                }
            // A late answer to a request given up on: drop what it left on our window.
            if (notify.property != XCB_NONE && notify.property != inUse)
                xcb_delete_property(connection, notify.requestor, notify.property);
        }
    }

    void drain(xcb_atom_t inUse = XCB_NONE) {
        if (broken())
            return;
        while (Event event{xcb_poll_for_event(connection)})
            absorb(*event, inUse);
    }

    // Asks the server who owns the clipboard, a round trip: events sent before the answer
    // are taken in first. Without XFixes, this is how a new owner is found.
    // Within a wait (`takeEvents` false), the events that came meanwhile are left for it.
    void lookAtOwner(xcb_atom_t inUse = XCB_NONE, bool takeEvents = true) {
        Owned<xcb_get_selection_owner_reply_t> reply{xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atoms[kClipboard]), nullptr)};
        if (takeEvents)
            drain(inUse);
        nextOwnerLook = Clock::now() + kOwnerLook;
        if (xfixes || !reply)
            return;
        if (reply->owner != current.window) {
            const bool soon =
                emptiedLocally != Clock::time_point{} &&
                Clock::now() - emptiedLocally <= std::chrono::milliseconds(kPutBackMs);
            const PutBack putBack =
                putBackBy(reply->owner, emptySent && soon, soon && current.window != reply->owner);
            if (reply->owner != XCB_NONE)
                emptySent = false;
            setOwner(reply->owner, 0, putBack);
        }
    }

    // --- what the window asks ----------------------------------------------------------------

    // Carries out what the window asked for; true when anything was asked.
    bool handleCommands(xcb_atom_t inUse = XCB_NONE) {
        std::vector<Command> pending;
        {
            const std::lock_guard lock(mutex);
            pending.swap(commands);
        }
        for (const Command& command : pending) {
            switch (command.kind) {
            case Command::Kind::Empty:
                empty(command, inUse);
                break;
            case Command::Kind::Dismiss:
                dismiss(inUse);
                break;
            case Command::Kind::Taken:
                --copiesWaiting;
                bytesWaiting -= command.bytes;
                if (command.dropped && command.dropped->feed) {
                    const auto fed = fedCounted.find(command.dropped->feed.get());
                    if (fed != fedCounted.end()) {
                        bytesWaiting -= fed->second;
                        fedCounted.erase(fed);
                    }
                }
                break;
            }
        }
        const bool any = !pending.empty();
        bool large = false;
        for (const Command& command : pending)
            large = large || (command.dropped && command.dropped->heldBytes() >= kGiveBackFrom);
        pending.clear();
#ifdef __GLIBC__
        // Held in the pieces it came in, a large copy would otherwise stay with the allocator,
        // in the middle of its heap.
        if (large)
            ::malloc_trim(0);
#endif
        return any;
    }

    void sendEmpty(xcb_timestamp_t time, bool atStart) {
        newWindows.clear();
        tooManyNewWindows = false;
        emptiedAtStart = atStart;
        xcb_set_selection_owner(connection, XCB_NONE, atoms[kClipboard],
                                time != 0 ? time : XCB_CURRENT_TIME);
        xcb_flush(connection);
        emptySent = true;
        emptySeen = false;
        emptiedLocally = Clock::now();
    }

    // Deliberately not a plain "nobody owns it now": only the owner read is dismissed, by the
    // time it took the selection, and not at all once a newer owner is known. The look just
    // before makes the window in which a newer one can come as short as a round trip; one that
    // comes in it with a later time is safe by the time, and the server ignores the request.
    // Not so one with the same time: an owner that took the clipboard in the very millisecond
    // the read one did (a copy made the moment the last one reached the file) would be
    // dismissed with it, unread. So the look is made once the server's time is past the read
    // owner's: whoever took the clipboard in that millisecond has been told of by then.
    void empty(const Command& command, xcb_atom_t inUse) {
        if (command.serial != current.serial || broken())
            return;
        if (xfixes && command.time != 0)
            waitForServerTimePast(command.time, inUse);
        else
            lookAtOwner(inUse);
        if (command.serial != current.serial)
            return;
        sendEmpty(command.time, false);
    }

    // Asks the server for its time (a change of a property of our window, which it reports
    // with the time), again while that is not past `time`, a millisecond apart; the events
    // sent before each answer are taken in first. Gives up after a few tries (a server whose
    // clock stands still), or when no answer comes.
    void waitForServerTimePast(xcb_timestamp_t time, xcb_atom_t inUse) {
        for (int attempt = 0; attempt < 4 && !broken(); ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::optional<xcb_timestamp_t> now = serverTime(inUse);
            if (!now || std::int32_t(*now - time) > 0)
                return;
        }
    }

    std::optional<xcb_timestamp_t> serverTime(xcb_atom_t inUse) {
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, atoms[kServerTime],
                            XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(connection);
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        for (;;) {
            while (Event event{xcb_poll_for_event(connection)}) {
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
                    if (n.window == window && n.atom == atoms[kServerTime])
                        return n.time;
                }
                absorb(*event, inUse);
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (broken() || left.count() <= 0)
                return std::nullopt;
            pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&fd, 1, int(left.count()));
        }
    }

    void dismiss(xcb_atom_t inUse) {
        if (broken())
            return;
        lookAtOwner(inUse);
        const quint64 through = current.serial;
        if (current.window != XCB_NONE) {
            currentDone = true;
            sendEmpty(current.time, true);
        }
        const std::lock_guard lock(mutex);
        dismissedThrough = through;
        ++dismissalsDone;
        dismissals.notify_all();
    }

    // --- waiting ----------------------------------------------------------------------------

    // Waits for the socket, the window's wake-up or `timeout`, whichever comes first.
    void waitFor(std::optional<std::chrono::milliseconds> timeout) {
        xcb_flush(connection);
        pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wake, POLLIN, 0}};
        int ms = -1;
        if (timeout)
            ms = int(std::clamp<std::chrono::milliseconds::rep>(timeout->count(), 0, 60000));
        if (::poll(fds, 2, ms) > 0 && (fds[1].revents & POLLIN)) {
            eventfd_t value = 0;
            (void)::eventfd_read(wake, &value);
        }
    }

    // Waits for the event `match` accepts, for the owner `reading`, at most `patience`. A wait
    // for an answer that `reachedOwner` does not end when a newer owner comes: it ends soon.
    template <typename Match>
    Event await(quint64 reading, xcb_atom_t inUse, std::chrono::milliseconds patience, Match match,
                bool reachedOwner = false) {
        xcb_flush(connection);
        auto deadline = Clock::now() + patience;
        for (;;) {
            while (Event event{xcb_poll_for_event(connection)}) {
                if (match(*event))
                    return event;
                absorb(*event, inUse);
            }
            if (broken())
                throw Interrupted{Stop::Broken};
            if (ending)
                throw Interrupted{Stop::Ended};
            if (handleCommands(inUse))
                continue; // it may have taken events in
            if (currentDone && current.serial == reading)
                throw Interrupted{Stop::Superseded}; // dismissed
            if (current.serial != reading) {
                if (!reachedOwner)
                    throw Interrupted{Stop::Superseded};
                deadline = std::min(deadline, Clock::now() + kAnswerAfterSuperseded);
            }
            const auto now = Clock::now();
            if (!xfixes && now >= nextOwnerLook) {
                lookAtOwner(inUse, false);
                continue;
            }
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
            if (left.count() <= 0)
                throw Interrupted{Stop::TimedOut};
            if (!xfixes)
                left = std::min(left,
                                std::chrono::ceil<std::chrono::milliseconds>(nextOwnerLook - now));
            waitFor(left);
        }
    }

    // --- transfers --------------------------------------------------------------------------

    xcb_atom_t nextProperty() {
        propertyIndex = (propertyIndex + 1) % kPropertyCount;
        return atoms[kProperty0 + propertyIndex];
    }

    struct Chunk {
        xcb_atom_t type = XCB_NONE;
        qsizetype length = 0;
        uint32_t announced = 0; // an INCR property's announced size
    };

    // The answer to a request for a part of a value, raised as the read's end when there is
    // none: the connection broke, or the value is gone (or shorter than it was).
    Owned<xcb_get_property_reply_t> partOf(xcb_get_property_cookie_t asked) {
        xcb_generic_error_t* error = nullptr;
        Owned<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection, asked, &error)};
        std::free(error);
        if (!reply)
            throw Interrupted{broken() ? Stop::Broken : Stop::Refused};
        return reply;
    }

    // Whether `prop` of `on` was given a new value after the server had answered request
    // `from` and before it answered request `to` (whose answer has come): the server's report of
    // the change came before that answer, and names the last request of ours it had answered
    // then. The events that came meanwhile are taken in.
    bool writtenBetween(xcb_window_t on, xcb_atom_t prop, unsigned int from, unsigned int to) {
        bool written = false;
        while (Event event{xcb_poll_for_queued_event(connection)}) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
                const std::uint32_t after = event->full_sequence - from;
                if (n.window == on && n.atom == prop && n.state == XCB_PROPERTY_NEW_VALUE &&
                    after < to - from)
                    written = true;
                continue;
            }
            absorb(*event, prop);
        }
        return written;
    }

    // The parts of a value asked for and not yet taken, each with its length; those left when
    // the read stops are let go of.
    struct PartsAsked {
        xcb_connection_t* connection;
        std::deque<std::pair<xcb_get_property_cookie_t, qsizetype>> parts;
        ~PartsAsked() {
            for (const auto& part : parts)
                xcb_discard_reply(connection, part.first.sequence);
        }
    };

    // Hands the value of `prop` on our window to `into` and deletes it; `received` counts the
    // transfer's bytes so far. Past `limit` in all, the transfer is refused. The value of an
    // INCR property (the first one of a transfer may be) is no data: only its announced size.
    // `into` is told that the owner has answered (answered) once the first value is asked for,
    // and the length of the first value (expect) before any of it.
    //
    // The first value of a transfer, when it is long, is read in parts of kValuePart, a few
    // asked for ahead, and each is handed to `into` as it comes: what it does with a part (a
    // text goes on to its file) is done while the server sends the next. The server deletes
    // the value once its last part has been read. Parts that do not make up the value as its
    // first part described it, or a value written again while its parts were read (the owner
    // wrote another one meanwhile), end the read as a refusal: nothing of two values is ever
    // taken for one. The pieces of a transfer in pieces come one at a time anyway.
    template <typename Into>
    Chunk take(xcb_window_t on, xcb_atom_t prop, qsizetype limit, qsizetype& received, Into& into,
               bool first) {
        const qsizetype room = limit - received;
        const auto units =
            static_cast<uint32_t>(first ? std::min(room / 4 + 1, kValuePart / 4) : room / 4 + 1);
        const xcb_get_property_cookie_t asked =
            xcb_get_property(connection, 1, on, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, units);
        if (first) {
            // What the owner answered is on its way here while the text is handed on.
            xcb_flush(connection);
            try {
                into.answered();
            } catch (...) {
                xcb_discard_reply(connection, asked.sequence);
                throw;
            }
        }
        Owned<xcb_get_property_reply_t> reply = partOf(asked);
        Chunk chunk;
        chunk.type = reply->type;
        const uint8_t format = reply->format;
        qsizetype length = xcb_get_property_value_length(reply.get());
        if (first && reply->type == atoms[kIncr]) {
            if (length >= 4)
                std::memcpy(&chunk.announced, xcb_get_property_value(reply.get()),
                            sizeof chunk.announced);
            return chunk;
        }
        const qsizetype whole = length + qsizetype(reply->bytes_after);
        if (whole > room) {
            xcb_delete_property(connection, on, prop);
            xcb_flush(connection);
            throw Interrupted{Stop::TooLarge};
        }
        if (first)
            into.expect(whole);

        PartsAsked rest{connection, {}};
        qsizetype askedFor = length; // a multiple of 4 while parts are left to ask for
        const auto askAhead = [&] {
            bool any = false;
            for (; askedFor < whole && rest.parts.size() < kPartsAhead; any = true) {
                const qsizetype part = std::min(kValuePart, whole - askedFor);
                rest.parts.emplace_back(xcb_get_property(connection, 1, on, prop,
                                                         XCB_GET_PROPERTY_TYPE_ANY,
                                                         static_cast<uint32_t>(askedFor / 4),
                                                         static_cast<uint32_t>((part + 3) / 4)),
                                        part);
                askedFor += part;
            }
            if (any)
                xcb_flush(connection);
        };
        askAhead();
        for (qsizetype taken = 0;;) {
            into.receive(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
            received += length;
            chunk.length += length;
            taken += length;
            if (taken == whole)
                return chunk;
            const auto [next, part] = rest.parts.front();
            rest.parts.pop_front();
            askAhead();
            reply = partOf(next);
            length = xcb_get_property_value_length(reply.get());
            if (reply->type != chunk.type || reply->format != format || length != part ||
                taken + length + qsizetype(reply->bytes_after) != whole ||
                (taken + length == whole &&
                 writtenBetween(on, prop, asked.sequence, next.sequence))) {
                xcb_delete_property(connection, on, prop);
                xcb_flush(connection);
                throw Interrupted{Stop::Refused};
            }
        }
    }

    static bool answers(const xcb_selection_notify_event_t& n, const Request& request) {
        if (n.target != request.target)
            return false;
        // A refusal names no property: it is told apart by the request's time.
        return n.property == request.property ||
               (n.property == XCB_NONE &&
                (request.time == XCB_CURRENT_TIME || n.time == request.time));
    }

    Request send(const Owner& owner, xcb_atom_t target, xcb_window_t requestor) {
        Request request{requestor, target, nextProperty(),
                        owner.time != 0 ? owner.time : xcb_timestamp_t(XCB_CURRENT_TIME), false};
        xcb_delete_property(connection, requestor, request.property);
        xcb_convert_selection(connection, requestor, atoms[kClipboard], target, request.property,
                              request.time);
        return request;
    }

    // Sends the requests for `now` and `next` at once, each to a window of its own, and tells
    // whether both reached `owner`: the server passes requests on in order, so the owner it
    // names for a question asked right after them is the one they went to.
    std::vector<Request> sendAhead(const Owner& owner, xcb_atom_t now, xcb_atom_t next) {
        ahead.push_back(send(owner, now, window));
        ahead.push_back(send(owner, next, aheadWindow));
        Owned<xcb_get_selection_owner_reply_t> reply{xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atoms[kClipboard]), nullptr)};
        drain();
        // The same window again since: which of its copies they reached cannot be told.
        const bool reached = reply && reply->owner == owner.window &&
                             (current.serial == owner.serial || current.window != owner.window);
        for (Request& request : ahead)
            request.reachedOwner = reached;
        return ahead;
    }

    // Makes a window that our requests are answered on (input-only, told when a property of
    // it changes) as `w`; the request's cookie, for checking that it was made.
    xcb_void_cookie_t makeWindow(xcb_window_t& w) {
        w = xcb_generate_id(connection);
        const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        return xcb_create_window_checked(connection, XCB_COPY_FROM_PARENT, w, root, 0, 0, 1, 1, 0,
                                         XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                                         XCB_CW_EVENT_MASK, &eventMask);
    }

    // Replaces the windows a request given up on went to. An owner that goes on with its
    // transfer then writes to a window nobody reads (nothing there is ever deleted, so it
    // writes no more), never into the answer to a later request; nor does a late answer land
    // there. The retired windows are destroyed once they have been left long enough.
    void renewSpoiltWindows() {
        if (!spoilt || broken())
            return;
        spoilt = false;
        const Clock::time_point now = Clock::now();
        while (!retired.empty() && (now - retired.front().at >= kRetiredWindowKept ||
                                    retired.size() + 2 > kMostRetiredWindows)) {
            xcb_destroy_window(connection, retired.front().window);
            retired.pop_front();
        }
        for (xcb_window_t* w : {&window, &aheadWindow}) {
            retired.push_back(Retired{*w, now});
            // Where even a window of 1 x 1 cannot be made, the reads that follow time out.
            xcb_discard_reply(connection, makeWindow(*w).sequence);
        }
        xcb_flush(connection);
    }

    // Drops the requests sent ahead and what came for them.
    void forgetAhead() {
        for (const Event& event : early) {
            const auto& n = reinterpret_cast<const xcb_selection_notify_event_t&>(*event);
            if (n.property != XCB_NONE)
                xcb_delete_property(connection, n.requestor, n.property);
        }
        early.clear();
        ahead.clear();
    }

    // The owner's data for `target`, at most `limit` bytes, exactly as delivered.
    template <typename Into>
    void fetch(const Owner& owner, xcb_atom_t target, qsizetype limit, Into& into) {
        receive(owner, send(owner, target, window), limit, into);
    }

    // The answer to `request`, as fetch takes it.
    template <typename Into>
    void receive(const Owner& owner, const Request& request, qsizetype limit, Into& into) {
        const xcb_atom_t prop = request.property;
        const auto matches = [&](const xcb_generic_event_t& e) {
            if ((e.response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            const auto& n = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
            return n.requestor == request.requestor && n.selection == atoms[kClipboard] &&
                   answers(n, request);
        };
        Event answer;
        for (auto it = early.begin(); it != early.end(); ++it)
            if (matches(**it)) {
                answer = std::move(*it);
                early.erase(it);
                break;
            }
        if (!answer)
            answer = await(owner.serial, prop, patience.firstAnswer, matches, request.reachedOwner);
        if (reinterpret_cast<const xcb_selection_notify_event_t&>(*answer).property == XCB_NONE)
            throw Interrupted{Stop::Refused};

        qsizetype received = 0;
        const Chunk first = take(request.requestor, prop, limit, received, into, true);
        if (first.type == XCB_NONE)
            throw Interrupted{Stop::Refused}; // announced, but nothing was stored
        if (first.type != atoms[kIncr])
            return;
        // INCR: the owner writes one piece at a time into our property and waits for us to
        // delete it (take does); an empty piece ends the transfer.
        into.incremental(std::min<qsizetype>(first.announced, limit));
        for (;;) {
            await(owner.serial, prop, patience.betweenPieces, [&](const xcb_generic_event_t& e) {
                if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                return n.window == request.requestor && n.atom == prop &&
                       n.state == XCB_PROPERTY_NEW_VALUE;
            });
            const Chunk chunk = take(request.requestor, prop, limit, received, into, false);
            if (chunk.type != XCB_NONE && chunk.length == 0)
                return;
        }
    }

    QByteArray receive(const Owner& owner, const Request& request, qsizetype limit) {
        Collector collected;
        receive(owner, request, limit, collected);
        return collected.take();
    }

    QByteArray fetch(const Owner& owner, xcb_atom_t target, qsizetype limit) {
        Collector collected;
        fetch(owner, target, limit, collected);
        return collected.take();
    }

    // A part of a copy (its text, its picture) that the owner refuses or that is too large is
    // left out; anything else that stops the part stops the read.
    template <typename Read> bool part(Read read) {
        try {
            read();
            return true;
        } catch (const Interrupted& interrupted) {
            if (interrupted.why == Stop::Refused)
                return false;
            if (interrupted.why == Stop::TooLarge) {
                // Its owner may be sending the rest still.
                spoilt = true;
                return false;
            }
            throw;
        }
    }

    // Reads everything `owner` offers that the program captures into `copy`. The targets and
    // the text as UTF8_STRING (what nearly every owner offers) are asked for at once: a copy
    // made a fraction of a millisecond after this one then takes the clipboard only after this
    // owner was asked for its text, and both are read. Never more at once: an owner may serve
    // one long transfer at a time, and one that is asked again in the middle of it may end it
    // early (xclip does).
    void read(Owner owner, ClipboardCopy& copy) {
        struct Forget {
            Session& s;
            // Every request asked in a read is answered in full before the read ends,
            // unless the read is cut short.
            ~Forget() {
                if (std::uncaught_exceptions() > 0)
                    s.spoilt = true;
                s.forgetAhead();
                s.renewSpoiltWindows();
            }
        } forget{*this};
        const std::vector<Request> sent =
            owner.time != 0 ? sendAhead(owner, atoms[kTargets], atoms[kUtf8String])
                            : std::vector<Request>{};
        if (!sent.empty() && !sent.front().reachedOwner && current.serial != owner.serial)
            throw Interrupted{Stop::Superseded};
        const auto sentFor = [&](xcb_atom_t target) -> const Request* {
            for (const Request& request : sent)
                if (request.target == target)
                    return &request;
            return nullptr;
        };
        const auto get = [&](xcb_atom_t target, qsizetype limit) {
            if (const Request* request = sentFor(target))
                return receive(owner, *request, limit);
            return fetch(owner, target, limit);
        };

        const QByteArray list = get(atoms[kTargets], kTargetsLimit);
        std::vector<xcb_atom_t> offered(static_cast<size_t>(list.size()) / sizeof(xcb_atom_t));
        std::memcpy(offered.data(), list.constData(), offered.size() * sizeof(xcb_atom_t));
        const auto offers = [&](xcb_atom_t target) {
            return std::find(offered.begin(), offered.end(), target) != offered.end();
        };

        // An owner that answers every target with its data (xclip does) serves one transfer at a
        // time: the text asked for ahead, which it does not offer, is taken and dropped before
        // anything else is asked for.
        if (const Request* text = sentFor(atoms[kUtf8String]); text && !offers(text->target))
            part([&] {
                Discarded dropped;
                receive(owner, *text, kTextLimit, dropped);
            });

        // Where the server does not tell the time the owner took the clipboard, the owner does:
        // the clipboard is emptied by that time only.
        if (owner.time == 0 && offers(atoms[kTimestamp]))
            part([&] {
                const QByteArray stamp = fetch(owner, atoms[kTimestamp], 64);
                if (stamp.size() >= 4) {
                    std::memcpy(&owner.time, stamp.constData(), 4);
                    copy.time = owner.time;
                }
            });

        // The text of an owner that offers no picture is handed on as soon as the owner has
        // answered, so that the window's part begins while the text comes over, and a long
        // one goes on to the file while the rest still arrives. Not a keeper's entry put back,
        // which is looked at whole.
        const bool offersPicture =
            std::any_of(pictureTargets.begin(), pictureTargets.end(),
                        [&](const auto& picture) { return offers(picture.first); });
        TextCollector::Early early;
        if (!offersPicture && copy.putBack == PutBack::No)
            early = [&] {
                copy.feed = std::make_shared<TextFeed>();
                handOn(ClipboardCopy(copy));
                handedOnEarly = true;
                return copy.feed;
            };
        for (const xcb_atom_t target : textTargets) {
            if (!offers(target))
                continue;
            part([&] {
                TextCollector text(target == XCB_ATOM_STRING, early);
                try {
                    if (const Request* request = sentFor(target))
                        receive(owner, *request, kTextLimit, text);
                    else
                        fetch(owner, target, kTextLimit, text);
                } catch (...) {
                    text.end(false);
                    throw;
                }
                text.end(true);
                if (!text.fed()) {
                    copy.text = text.take();
                } else if (const qsizetype fed = copy.feed->size(); fed > 0) {
                    // Counted now: nothing of it was known when it was handed on.
                    fedCounted[copy.feed.get()] = fed;
                    bytesWaiting += fed;
                }
            });
            break;
        }
        for (const auto& [target, kind] : pictureTargets) {
            if (!offers(target))
                continue;
            part([&] {
                const QByteArray bytes = get(target, kPictureLimit);
                copy.pictureOffered = true;
                copy.picture = decodePicture(bytes, kind->format);
            });
            break;
        }
    }

    bool roomForAnother() const {
        return copiesWaiting < kMostCopiesWaiting && bytesWaiting < kMostBytesWaiting;
    }

    bool readable() const {
        return current.window != XCB_NONE && !currentDone && roomForAnother() &&
               (retrySerial != current.serial || Clock::now() >= retryAt);
    }

    void readCurrent() {
        const Owner owner = current;
        handedOnEarly = false;
        ClipboardCopy copy;
        copy.serial = owner.serial;
        copy.window = owner.window;
        copy.time = owner.time;
        copy.putBack = owner.putBack;
        std::optional<Stop> stopped;
        try {
            read(owner, copy);
        } catch (const Interrupted& interrupted) {
            stopped = interrupted.why;
        } catch (const std::bad_alloc&) {
            // Too large for the memory left: not captured, left on the clipboard.
            stopped = Stop::Refused;
        }
        if (stopped == Stop::Superseded || stopped == Stop::Ended || stopped == Stop::Broken)
            return;
        // A read that came to its end is handed on even when a newer owner came at its very
        // end: that one is read next.
        const bool stillCurrent = current.serial == owner.serial;
        if (stopped == Stop::TimedOut) {
            if (!stillCurrent)
                return;
            // Tried again while it owns the clipboard, at growing intervals.
            retrySerial = owner.serial;
            retryAt = Clock::now() + retryGap;
            retryGap = std::min(retryGap * 2, patience.longestRetry);
            return;
        }
        if (stillCurrent)
            currentDone = true;
        if (handedOnEarly || stopped || (!copy.text && !copy.pictureOffered))
            return; // handed on already, or nothing the program captures: left alone
        handOn(std::move(copy));
    }

    void handOn(ClipboardCopy copy) {
        ++copiesWaiting;
        bytesWaiting += copy.bytes();
        if (deliver)
            deliver(std::move(copy));
    }

    std::optional<std::chrono::milliseconds> nextWake() const {
        std::optional<std::chrono::milliseconds> wait;
        const auto now = Clock::now();
        if (current.window != XCB_NONE && !currentDone && retrySerial == current.serial &&
            roomForAnother())
            wait = std::chrono::ceil<std::chrono::milliseconds>(retryAt - now);
        if (!xfixes) {
            const auto look = std::chrono::ceil<std::chrono::milliseconds>(nextOwnerLook - now);
            wait = wait ? std::min(*wait, look) : look;
        }
        return wait;
    }

    void run() {
        while (!ending && !broken()) {
            handleCommands();
            drain();
            if (!xfixes && Clock::now() >= nextOwnerLook)
                lookAtOwner();
            if (readable()) {
                readCurrent();
                continue;
            }
            waitFor(nextWake());
        }
    }
};

std::unique_ptr<SelectionReader::Session> SelectionReader::Session::open() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    auto session = std::make_unique<Session>();
    session->connection = connection;
    session->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (session->wake < 0)
        return nullptr;

    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
        xcb_screen_next(&screen);
    if (screen.rem <= 0)
        return nullptr;

    // Everything asked at once, then the answers collected: a single wait for the server.
    xcb_prefetch_extension_data(connection, &xcb_xfixes_id);
    std::vector<QByteArray> names;
    for (const char* name : kNames)
        names.emplace_back(name);
    for (int i = 0; i < kPropertyCount; ++i)
        names.push_back("CAPTORIX_CLIPBOARD_" + QByteArray::number(i));
    const std::vector<PictureKind>& kinds = readablePictureKinds();
    for (const PictureKind& kind : kinds)
        names.emplace_back(kind.target);
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const QByteArray& name : names)
        cookies.push_back(xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()));
    // The windows made from now on are told of (top-level windows are the root's children),
    // for telling a program's new copy from an old owner putting an entry back.
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen.data->root, XCB_CW_EVENT_MASK, &rootMask);
    session->root = screen.data->root;
    const xcb_void_cookie_t created = session->makeWindow(session->window);
    const xcb_void_cookie_t aheadCreated = session->makeWindow(session->aheadWindow);

    std::vector<xcb_atom_t> atoms;
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        Owned<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(connection, cookie, nullptr)};
        atoms.push_back(reply ? reply->atom : XCB_NONE);
    }
    if (Owned<xcb_generic_error_t> error{xcb_request_check(connection, created)})
        return nullptr;
    if (Owned<xcb_generic_error_t> error{xcb_request_check(connection, aheadCreated)})
        return nullptr;
    if (std::find(atoms.begin(), atoms.end(), XCB_NONE) != atoms.end())
        return nullptr;
    std::copy_n(atoms.begin(), kFixedNames, session->atoms.begin());
    for (size_t i = 0; i < kinds.size(); ++i)
        session->pictureTargets.emplace_back(atoms[kFixedNames + i], &kinds[i]);
    const auto& a = session->atoms;
    session->textTargets = {a[kUtf8String], a[kTextPlainUtf8], a[kTextPlain], XCB_ATOM_STRING,
                            a[kText]};

    // Follow the owner with XFixes when the server has it; select before asking the owner,
    // so that no change between the two is missed.
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (extension && extension->present) {
        Owned<xcb_xfixes_query_version_reply_t> version{xcb_xfixes_query_version_reply(
            connection,
            xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION,
                                     XCB_XFIXES_MINOR_VERSION),
            nullptr)};
        if (version) {
            session->xfixes = true;
            session->xfixesFirstEvent = extension->first_event;
            // On the root window, which outlives the windows the answers come to.
            xcb_xfixes_select_selection_input(
                connection, session->root, a[kClipboard],
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                    XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                    XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    }
    Owned<xcb_get_selection_owner_reply_t> owner{xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, a[kClipboard]), nullptr)};
    session->setOwner(owner ? owner->owner : XCB_NONE, 0, PutBack::No);
    session->nextOwnerLook = Clock::now() + kOwnerLook;
    if (session->broken())
        return nullptr;
    return session;
}

std::unique_ptr<SelectionReader> SelectionReader::start(Deliver deliver, Patience patience) {
    std::unique_ptr<Session> session = Session::open();
    if (!session)
        return nullptr;
    session->deliver = std::move(deliver);
    session->patience = patience;
    session->retryGap = patience.firstRetry;
    return std::unique_ptr<SelectionReader>(new SelectionReader(std::move(session)));
}

SelectionReader::SelectionReader(std::unique_ptr<Session> session)
    : m_session(std::move(session)), m_followsOwner(m_session->xfixes) {
    m_thread = std::thread([s = m_session.get()] { s->run(); });
}

SelectionReader::~SelectionReader() {
    m_session->ending = true;
    (void)::eventfd_write(m_session->wake, 1);
    if (m_thread.joinable())
        m_thread.join();
}

void SelectionReader::post(Command command) {
    {
        const std::lock_guard lock(m_session->mutex);
        m_session->commands.push_back(command);
    }
    (void)::eventfd_write(m_session->wake, 1);
}

void SelectionReader::empty(const ClipboardCopy& copy) {
    post(Command{Command::Kind::Empty, copy.serial, copy.window, copy.time, 0, nullptr});
}

quint64 SelectionReader::dismiss() {
    Session& s = *m_session;
    std::unique_lock lock(s.mutex);
    const quint64 asked = ++s.dismissalsAsked;
    s.commands.push_back(Command{Command::Kind::Dismiss, 0, 0, 0, 0, nullptr});
    (void)::eventfd_write(s.wake, 1);
    // The reader takes commands between any two replies of a transfer; the bound is only for
    // a server that has stopped answering.
    s.dismissals.wait_for(lock, std::chrono::seconds(2), [&] { return s.dismissalsDone >= asked; });
    return s.dismissedThrough;
}

void SelectionReader::taken(ClipboardCopy copy, qsizetype bytes) {
    post(Command{Command::Kind::Taken, 0, 0, 0, bytes,
                 std::make_shared<ClipboardCopy>(std::move(copy))});
}

} // namespace host
