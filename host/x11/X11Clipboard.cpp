#include "host/x11/X11Clipboard.h"

#include "host/HostError.h"
#include "host/x11/Latin1Text.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// How long an owner may keep us waiting for its answer or for the next INCR chunk.
constexpr std::chrono::milliseconds kPatience{2000};
// Beyond that, a transfer as a whole may last only as long as its data needs at 1 MB a
// second: an owner that sends a byte now and then, each just within the patience, does
// not hold the program for longer than a silent one.
constexpr std::chrono::nanoseconds kTimePerByte{1000};

// The largest transfers accepted; larger ones are abandoned.
constexpr qsizetype kTextLimit = qsizetype(512) << 20;
constexpr qsizetype kImageLimit = qsizetype(256) << 20;
constexpr qsizetype kTargetsLimit = qsizetype(1) << 20;

// The largest picture decoded, checked on its header before any pixel is allocated.
constexpr int kMaxSide = 16384;
constexpr qint64 kMaxPixels = 268435456;
constexpr int kAllocationLimitMb = 1100;

constexpr quint64 kNoGeneration = std::numeric_limits<quint64>::max();

// An owner that takes the clipboard back within this time (server time) of our clear is a
// keeper putting its last entry back, not a person copying again.
constexpr xcb_timestamp_t kRetakeReflexMs = 100;
// Texts from such a keeper below this length are read every time: moving them costs little.
// A longer one, the same it gave last time, is read again only now and then, at growing
// intervals, in case the keeper put back something else after all.
constexpr qsizetype kRereadAbove = qsizetype(1) << 20;
constexpr std::chrono::milliseconds kFirstReread{1000};
constexpr std::chrono::milliseconds kLongestReread{32000};

// Atoms interned at connect. The last few are the properties our window receives the data
// in: after a transfer is abandoned we move on to the next one, so that a late answer or
// the rest of an INCR transfer cannot mix into the next request.
enum Name : int {
    kClipboard,
    kTargets,
    kIncr,
    kUtf8String,
    kTextPlainUtf8,
    kTextPlain,
    kText,
    kPng,
    kBmp,
    kXBmp,
    kXMsBmp,
    kJpeg,
    kGif,
    kPpm,
    kTiff,
    kWebp,
    kProperty0,
};
constexpr int kPropertyCount = 4;
constexpr int kNameCount = kProperty0 + kPropertyCount;

constexpr std::array<const char*, kNameCount> kNames = {
    "CLIPBOARD",
    "TARGETS",
    "INCR",
    "UTF8_STRING",
    "text/plain;charset=utf-8",
    "text/plain",
    "TEXT",
    "image/png",
    "image/bmp",
    "image/x-bmp",
    "image/x-ms-bmp",
    "image/jpeg",
    "image/gif",
    "image/x-portable-pixmap",
    "image/tiff",
    "image/webp",
    "CAPTORIX_CLIPBOARD_0",
    "CAPTORIX_CLIPBOARD_1",
    "CAPTORIX_CLIPBOARD_2",
    "CAPTORIX_CLIPBOARD_3",
};

// Picture targets in order of preference, with the MIME type Qt lists its reader under and
// the format name the reader is given.
struct ImageKind {
    Name target;
    const char* qtMime;
    const char* format;
};
constexpr ImageKind kImageKinds[] = {
    {kPng, "image/png", "png"},
    {kBmp, "image/bmp", "bmp"},
    {kXBmp, "image/bmp", "bmp"},
    {kXMsBmp, "image/bmp", "bmp"},
    {kJpeg, "image/jpeg", "jpeg"},
    {kGif, "image/gif", "gif"},
    {kPpm, "image/x-portable-pixmap", "ppm"},
    {kTiff, "image/tiff", "tiff"},
    {kWebp, "image/webp", "webp"},
};

bool qtReads(const char* mime) {
    static const QList<QByteArray> supported = QImageReader::supportedMimeTypes();
    return supported.contains(QByteArray(mime));
}

// xcb replies and events are malloc'd.
struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <typename T> using Owned = std::unique_ptr<T, FreeDeleter>;
using Event = Owned<xcb_generic_event_t>;

// Makes the pages for the next `length` bytes of a buffer with room reserved for them present
// in one call. Copying a chunk of a large transfer into fresh memory otherwise takes a page
// fault for every 4 KiB, which costs more than the copy itself. Only the room about to be
// filled is made present: an owner that announces far more than it sends takes no memory.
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

// Gathers a transfer into one block of bytes, with room for what the owner announced
// reserved at the start.
class Collector final : public TextReceiver {
public:
    void expect(qsizetype atLeast) override {
        m_expected = std::max(m_expected, atLeast);
        m_bytes.reserve(m_expected);
    }
    void receive(const char* data, qsizetype size) override {
        prepareRoom(m_bytes, size);
        m_bytes.append(data, size);
    }
    QByteArray take() {
        // An owner that announced far more than it sent would leave us holding the space.
        if (m_expected > m_bytes.size() + m_bytes.size() / 4 + 65536)
            m_bytes.squeeze();
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
    qsizetype m_expected = 0;
};

// Hands a text delivered as STRING (Latin-1) on as UTF-8, piece by piece.
class Latin1ToUtf8 final : public TextReceiver {
public:
    explicit Latin1ToUtf8(TextReceiver& into) : m_into(into) {}
    void expect(qsizetype atLeast) override { m_into.expect(atLeast); }
    void receive(const char* data, qsizetype size) override {
        const QByteArray utf8 = latin1ToUtf8(QByteArray::fromRawData(data, size));
        m_into.receive(utf8.constData(), utf8.size());
    }

private:
    TextReceiver& m_into;
};

[[noreturn]] void unavailable() {
    throw HostError(ErrorNumber::ClipboardUnavailable);
}
[[noreturn]] void badPicture() {
    throw HostError(ErrorNumber::BadPicture);
}

// Why a wait ended without the awaited event.
enum class Failure { TimedOut, OwnerGone, Broken };

// A buffer that notes when a reader asks for more than is left. The bitmap reader stops at
// the end of the data without a word and hands back a picture whose missing rows were never
// written, holding whatever that memory held before; such a picture is refused, not saved.
// Read unbuffered, so that the reader's own requests arrive as they are.
class EndWatchingBuffer final : public QBuffer {
public:
    bool ranOut() const { return m_ranOut; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = QBuffer::readData(data, maxSize);
        m_ranOut = m_ranOut || n < maxSize;
        return n;
    }

private:
    bool m_ranOut = false;
};

QImage decode(const QByteArray& bytes, const char* format) {
    const bool stopsSilently = std::strcmp(format, "bmp") == 0;
    EndWatchingBuffer buffer;
    buffer.setData(bytes);
    buffer.open(stopsSilently ? QIODevice::ReadOnly | QIODevice::Unbuffered : QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxSide || size.height() > kMaxSide ||
        qint64(size.width()) * size.height() > kMaxPixels)
        badPicture();
    QImage image;
    if (!reader.read(&image) || image.isNull() || (stopsSilently && buffer.ranOut()))
        badPicture();
    return image;
}

// The clipboard data of this very process: Qt answers for its own selection window only
// from its event loop, which waits while we do, so it is read from QClipboard instead.
const QMimeData* ownMimeData() {
    return QGuiApplication::clipboard()->mimeData();
}

} // namespace

struct X11Clipboard::Session {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_NONE;
    std::array<xcb_atom_t, kNameCount> atoms{};
    std::array<xcb_atom_t, 5> textTargets{};
    int propertyIndex = 0;

    bool xfixes = false;
    uint8_t xfixesFirstEvent = 0;

    // The id range of Qt's connection: windows in it belong to this process.
    bool qtIdsKnown = false;
    uint32_t qtIdBase = 0;
    uint32_t qtIdMask = 0;

    // The selection owner as last reported, and when it took the selection (CURRENT_TIME
    // when not known). The generation changes with every change of owner.
    xcb_window_t owner = XCB_NONE;
    xcb_timestamp_t ownerTime = XCB_CURRENT_TIME;
    quint64 generation = 0;

    // The owner the first look since the last clear found: the one the next clear dismisses,
    // by its own time, so that an owner who came later (also in the middle of a transfer)
    // is never dismissed unseen.
    bool pinned = false;
    bool inRound = false;
    xcb_window_t pinnedOwner = XCB_NONE;
    xcb_timestamp_t pinnedTime = XCB_CURRENT_TIME;
    quint64 pinnedGeneration = 0;

    // Retakes: the owner our last clear dismissed, whether the server has reported that
    // clear back, and when (server time). A retake's generation is noted.
    xcb_window_t dismissed = XCB_NONE;
    bool clearReported = false;
    xcb_timestamp_t clearedAt = 0;
    quint64 retakeGeneration = kNoGeneration;

    // The last text delivered from a foreign owner: whose it was and how long.
    xcb_window_t lastTextOwner = XCB_NONE;
    qsizetype lastTextLength = -1;
    // When a long text that a keeper keeps putting back is read again next, and the gap after.
    Clock::time_point nextReread{};
    std::chrono::milliseconds rereadGap = kFirstReread;

    // Telling about new owners: from the event loop, once per batch of events.
    std::function<void()> notice;
    std::unique_ptr<QSocketNotifier> notifier;
    bool noticeDue = false;
    bool noticeQueued = false;

    quint64 targetsGeneration = kNoGeneration;
    std::vector<xcb_atom_t> targets;
    quint64 unresponsiveGeneration = kNoGeneration;
    // When the transfer in progress has to be complete.
    Clock::time_point transferDeadline{};
    quint64 goneGeneration = kNoGeneration;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ~Session() {
        notifier.reset();
        if (window != XCB_NONE)
            xcb_destroy_window(connection, window);
        xcb_disconnect(connection);
    }

    static std::unique_ptr<Session> open();

    xcb_atom_t property() const { return atoms[kProperty0 + propertyIndex]; }
    bool broken() const { return xcb_connection_has_error(connection) != 0; }
    bool unresponsive() const { return unresponsiveGeneration == generation; }
    bool ownedHere() const {
        return qtIdsKnown && owner != XCB_NONE && (owner & ~qtIdMask) == qtIdBase;
    }

    void setOwner(xcb_window_t newOwner, xcb_timestamp_t time) {
        owner = newOwner;
        ownerTime = time;
        ++generation;
    }

    // Brings the owner up to date; false when the connection is lost.
    bool refresh() {
        if (broken())
            return false;
        while (Event event{xcb_poll_for_event(connection)})
            absorb(*event, XCB_NONE);
        if (!xfixes)
            askOwner();
        return !broken();
    }

    // A look at the clipboard: brought up to date, and the owner pinned if this is the
    // first look since the last clear.
    bool look() {
        const bool ok = refresh();
        if (!pinned) {
            pinned = true;
            pinnedOwner = owner;
            pinnedTime = ownerTime;
            pinnedGeneration = generation;
        }
        return ok;
    }

    bool retaken() const { return retakeGeneration == generation && owner != XCB_NONE; }

    void takeInQueued() {
        if (broken())
            return;
        while (Event event{xcb_poll_for_queued_event(connection)})
            absorb(*event, XCB_NONE);
    }

    // Tells about a new owner once control is back in the event loop. Events taken in during
    // a call leave nothing for the socket to report, so the telling is queued, not left to it.
    void queueNotice() {
        noticeDue = true;
        if (!notifier || noticeQueued)
            return;
        noticeQueued = true;
        QMetaObject::invokeMethod(
            notifier.get(), [this] { deliverNotice(); }, Qt::QueuedConnection);
    }

    void deliverNotice() {
        noticeQueued = false;
        refresh();
        if (!noticeDue || owner == XCB_NONE)
            return;
        noticeDue = false;
        if (notice)
            notice();
    }

    void askOwner() {
        Owned<xcb_get_selection_owner_reply_t> reply{xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atoms[kClipboard]), nullptr)};
        const xcb_window_t now = reply ? reply->owner : XCB_NONE;
        if (now != owner)
            setOwner(now, XCB_CURRENT_TIME);
    }

    // Takes note of an event that nobody waits for. `inUse` is the property a request in
    // progress is receiving into.
    void absorb(const xcb_generic_event_t& event, xcb_atom_t inUse) {
        const uint8_t type = event.response_type & 0x7f;
        if (xfixes && type == xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto& notify =
                reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
            if (notify.selection != atoms[kClipboard])
                return;
            if (notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) {
                if (notify.owner == XCB_NONE) {
                    if (dismissed != XCB_NONE && !clearReported) {
                        clearReported = true;
                        clearedAt = notify.timestamp;
                    }
                    setOwner(XCB_NONE, XCB_CURRENT_TIME);
                    return;
                }
                const bool retake =
                    dismissed != XCB_NONE && clearReported && notify.owner == dismissed &&
                    xcb_timestamp_t(notify.timestamp - clearedAt) <= kRetakeReflexMs;
                dismissed = XCB_NONE;
                setOwner(notify.owner, notify.selection_timestamp);
                if (retake)
                    retakeGeneration = generation;
                queueNotice();
            } else {
                // The owner's window or connection is gone: it will not answer any more.
                goneGeneration = generation;
                setOwner(XCB_NONE, XCB_CURRENT_TIME);
            }
        } else if (type == XCB_SELECTION_NOTIFY) {
            // A late answer to a request given up on: drop what it left on our window.
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            if (notify.requestor == window && notify.property != XCB_NONE &&
                notify.property != inUse)
                xcb_delete_property(connection, window, notify.property);
        }
    }

    // Waits for the event `match` accepts, while keeping the owner up to date. Each call
    // gives the owner the full patience again.
    template <typename Match>
    Event await(quint64 requestGeneration, xcb_atom_t inUse, Match match, Failure& failure) {
        xcb_flush(connection);
        const auto deadline = std::min(Clock::now() + kPatience, transferDeadline);
        const int fd = xcb_get_file_descriptor(connection);
        for (;;) {
            while (Event event{xcb_poll_for_event(connection)}) {
                if (match(*event))
                    return event;
                absorb(*event, inUse);
                if (goneGeneration == requestGeneration) {
                    failure = Failure::OwnerGone;
                    return nullptr;
                }
            }
            if (broken()) {
                failure = Failure::Broken;
                return nullptr;
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                failure = Failure::TimedOut;
                return nullptr;
            }
            pollfd ready{fd, POLLIN, 0};
            ::poll(&ready, 1, static_cast<int>(left.count()));
        }
    }

    // Gives up a request: an owner that timed out is not asked again in its generation, and
    // whatever it may still send goes to a property we no longer read.
    [[noreturn]] void abandon(quint64 requestGeneration, Failure failure) {
        if (failure == Failure::TimedOut)
            unresponsiveGeneration = requestGeneration;
        if (failure != Failure::Broken)
            retireProperty();
        unavailable();
    }

    void retireProperty() { propertyIndex = (propertyIndex + 1) % kPropertyCount; }

    struct Chunk {
        xcb_atom_t type = XCB_NONE;
        qsizetype length = 0;
        uint32_t announced = 0; // an INCR property's announced size
    };

    // Hands the value of `prop` on our window to `into` and deletes it; `received` counts the
    // bytes of the transfer so far. Past `limit` bytes in all, the property is deleted unread
    // and the transfer refused. The value of an INCR property (the first one of a transfer
    // may be) is no data: only its announced size is taken.
    Chunk take(xcb_atom_t prop, qsizetype limit, qsizetype& received, TextReceiver& into,
               bool first = false) {
        Chunk chunk;
        uint32_t offset = 0; // in 32-bit units, as the protocol counts
        for (;;) {
            const qsizetype room = limit - received;
            const auto units = static_cast<uint32_t>(room / 4 + 1);
            xcb_generic_error_t* error = nullptr;
            Owned<xcb_get_property_reply_t> reply{
                xcb_get_property_reply(connection,
                                       xcb_get_property(connection, 1, window, prop,
                                                        XCB_GET_PROPERTY_TYPE_ANY, offset, units),
                                       &error)};
            std::free(error);
            if (!reply)
                unavailable();
            const int length = xcb_get_property_value_length(reply.get());
            const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
            chunk.type = reply->type;
            if (first && offset == 0 && reply->type == atoms[kIncr]) {
                if (length >= 4)
                    std::memcpy(&chunk.announced, value, sizeof chunk.announced);
                return chunk;
            }
            if (length > room) {
                xcb_delete_property(connection, window, prop);
                xcb_flush(connection);
                unavailable();
            }
            if (first && offset == 0)
                into.expect(length + qsizetype(reply->bytes_after));
            into.receive(value, length);
            received += length;
            transferDeadline += kTimePerByte * length;
            chunk.length += length;
            if (reply->bytes_after == 0)
                return chunk;
            offset += static_cast<uint32_t>(length / 4);
        }
    }

    // The owner's data for `target`, at most `limit` bytes, exactly as delivered, handed to
    // `into` as it arrives; returns its length.
    qsizetype fetch(xcb_atom_t target, qsizetype limit, TextReceiver& into) {
        transferDeadline = Clock::now() + kPatience;
        const quint64 requestGeneration = generation;
        const xcb_atom_t prop = property();
        xcb_convert_selection(connection, window, atoms[kClipboard], target, prop,
                              XCB_CURRENT_TIME);
        Failure failure{};
        const Event answer = await(
            requestGeneration, prop,
            [&](const xcb_generic_event_t& event) {
                if ((event.response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                    return false;
                const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
                return notify.requestor == window && notify.selection == atoms[kClipboard] &&
                       notify.target == target;
            },
            failure);
        if (!answer)
            abandon(requestGeneration, failure);
        const xcb_atom_t delivered =
            reinterpret_cast<const xcb_selection_notify_event_t&>(*answer).property;
        if (delivered == XCB_NONE)
            unavailable(); // refused

        qsizetype received = 0;
        try {
            const Chunk first = take(delivered, limit, received, into, true);
            if (first.type == XCB_NONE)
                unavailable(); // announced, but nothing was stored
            if (first.type != atoms[kIncr])
                return received;
            into.expect(std::min<qsizetype>(first.announced, limit));
            fetchIncrementally(requestGeneration, delivered, limit, received, into);
        } catch (...) {
            // Given up in the middle (also when the receiver could not take a piece): what the
            // owner still sends goes to a property we no longer read.
            retireProperty();
            throw;
        }
        return received;
    }

    // The owner's data for `target` as one block of bytes.
    QByteArray fetch(xcb_atom_t target, qsizetype limit) {
        Collector collected;
        fetch(target, limit, collected);
        return collected.take();
    }

    // The INCR protocol: the owner writes one chunk at a time into our property and waits
    // for us to delete it; an empty chunk ends the transfer. Deleting the INCR property
    // (done by take) asked for the first chunk.
    void fetchIncrementally(quint64 requestGeneration, xcb_atom_t prop, qsizetype limit,
                            qsizetype& received, TextReceiver& into) {
        for (;;) {
            Failure failure{};
            const Event event = await(
                requestGeneration, prop,
                [&](const xcb_generic_event_t& e) {
                    if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                        return false;
                    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                    return notify.window == window && notify.atom == prop &&
                           notify.state == XCB_PROPERTY_NEW_VALUE;
                },
                failure);
            if (!event)
                abandon(requestGeneration, failure);
            // A property that is not there is no chunk (a notice from earlier); an
            // empty one is the end.
            const Chunk chunk = take(prop, limit, received, into);
            if (chunk.type != XCB_NONE && chunk.length == 0)
                break;
        }
    }

    // The owner's targets, asked once per generation; empty when it did not tell.
    const std::vector<xcb_atom_t>& currentTargets() {
        if (targetsGeneration == generation)
            return targets;
        const quint64 requestGeneration = generation;
        std::vector<xcb_atom_t> list;
        if (owner != XCB_NONE && !unresponsive()) {
            try {
                const QByteArray bytes = fetch(atoms[kTargets], kTargetsLimit);
                list.resize(static_cast<size_t>(bytes.size()) / sizeof(xcb_atom_t));
                std::memcpy(list.data(), bytes.constData(), list.size() * sizeof(xcb_atom_t));
            } catch (const HostError&) {
                list.clear();
            }
        }
        targets = std::move(list);
        targetsGeneration = requestGeneration;
        return targets;
    }

    xcb_atom_t textTarget(const std::vector<xcb_atom_t>& offered) const {
        for (const xcb_atom_t target : textTargets)
            if (std::find(offered.begin(), offered.end(), target) != offered.end())
                return target;
        return XCB_NONE;
    }

    const ImageKind* imageTarget(const std::vector<xcb_atom_t>& offered) const {
        for (const ImageKind& kind : kImageKinds)
            if (std::find(offered.begin(), offered.end(), atoms[kind.target]) != offered.end() &&
                qtReads(kind.qtMime))
                return &kind;
        return nullptr;
    }

    // Ready to read from a foreign owner: throws when there is nobody to ask.
    void requireOwner() {
        if (!lookAtPinned())
            unavailable();
    }

    // A look that finds an owner to read from. In a round, only the owner its first look found
    // is: one that came since (also in place of nobody) is not looked at before the round's
    // clear, so that what it offers is read whole in a round of its own, never part in one
    // round (whose clear leaves it) and again in the next.
    bool lookAtPinned() {
        return look() && owner != XCB_NONE && (!inRound || generation == pinnedGeneration);
    }

    // Follows the owner from the event loop: the connection's socket is watched for events.
    void watch(std::function<void()> onNewOwner) {
        notice = std::move(onNewOwner);
        if (notifier || !xfixes || !QCoreApplication::instance())
            return;
        notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection),
                                                     QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                         [this] { deliverNotice(); });
        if (noticeDue)
            queueNotice();
    }
};

std::unique_ptr<X11Clipboard::Session> X11Clipboard::Session::open() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    auto session = std::make_unique<Session>();
    session->connection = connection;

    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
        xcb_screen_next(&screen);
    if (screen.rem <= 0)
        return nullptr;

    // Everything asked at once, then the answers collected: a single wait for the server.
    xcb_prefetch_extension_data(connection, &xcb_xfixes_id);
    std::array<xcb_intern_atom_cookie_t, kNameCount> cookies{};
    for (int i = 0; i < kNameCount; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(kNames[i])),
                                     kNames[i]);
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    const xcb_void_cookie_t created = xcb_create_window_checked(
        connection, XCB_COPY_FROM_PARENT, window, screen.data->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);

    bool interned = true;
    for (int i = 0; i < kNameCount; ++i) {
        Owned<xcb_intern_atom_reply_t> reply{
            xcb_intern_atom_reply(connection, cookies[i], nullptr)};
        interned = interned && reply;
        session->atoms[i] = reply ? reply->atom : XCB_NONE;
    }
    if (Owned<xcb_generic_error_t> error{xcb_request_check(connection, created)})
        return nullptr;
    session->window = window;
    if (!interned)
        return nullptr;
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
            xcb_xfixes_select_selection_input(
                connection, window, a[kClipboard],
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                    XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                    XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    }
    session->askOwner();

#if QT_CONFIG(xcb)
    if (qGuiApp) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (xcb_connection_t* qt = x11->connection()) {
                const xcb_setup_t* setup = xcb_get_setup(qt);
                session->qtIdsKnown = true;
                session->qtIdBase = setup->resource_id_base;
                session->qtIdMask = setup->resource_id_mask;
            }
        }
    }
#endif

    if (session->broken())
        return nullptr;
    return session;
}

std::unique_ptr<X11Clipboard> X11Clipboard::connect() {
    std::unique_ptr<Session> session = Session::open();
    if (!session)
        return nullptr;
    return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(session)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<Session> session) : m_session(std::move(session)) {}

X11Clipboard::~X11Clipboard() = default;

namespace {

// Takes in the events a call left in the connection's queue once it is over: the socket has
// nothing more to say about them, so a new owner among them would otherwise go untold.
struct TakeInQueued {
    X11Clipboard::Session& session;
    ~TakeInQueued() { session.takeInQueued(); }
};

} // namespace

bool X11Clipboard::hasFormat(ClipFormat format) {
    Session& s = *m_session;
    const TakeInQueued after{s};
    if (!s.lookAtPinned())
        return false;
    if (s.ownedHere()) {
        const QMimeData* data = ownMimeData();
        return data && (format == ClipFormat::Text ? data->hasText() : data->hasImage());
    }
    const std::vector<xcb_atom_t>& offered = s.currentTargets();
    return format == ClipFormat::Text ? s.textTarget(offered) != XCB_NONE
                                      : s.imageTarget(offered) != nullptr;
}

QByteArray X11Clipboard::text() {
    Collector collected;
    readText(collected);
    return collected.take();
}

void X11Clipboard::readText(TextReceiver& into) {
    Session& s = *m_session;
    const TakeInQueued after{s};
    s.requireOwner();
    if (s.ownedHere()) {
        const QMimeData* data = ownMimeData();
        if (!data || !data->hasText())
            unavailable();
        const QByteArray text = data->text().toUtf8();
        into.expect(text.size());
        into.receive(text.constData(), text.size());
        return;
    }
    if (s.unresponsive())
        unavailable();
    const xcb_atom_t target = s.textTarget(s.currentTargets());
    if (target == XCB_NONE)
        unavailable();
    const xcb_window_t from = s.owner;
    s.lastTextOwner = XCB_NONE;
    if (target == XCB_ATOM_STRING) {
        Latin1ToUtf8 converted(into);
        s.lastTextLength = s.fetch(target, kTextLimit, converted);
    } else {
        s.lastTextLength = s.fetch(target, kTextLimit, into);
    }
    s.lastTextOwner = from;
}

bool X11Clipboard::freshText(TextReceiver& into) {
    Session& s = *m_session;
    {
        const TakeInQueued after{s};
        s.requireOwner();
        if (s.retaken() && s.owner == s.lastTextOwner && s.lastTextLength >= kRereadAbove) {
            const auto now = Clock::now();
            if (now < s.nextReread)
                return false;
            s.nextReread = now + s.rereadGap;
            s.rereadGap = std::min(s.rereadGap * 2, kLongestReread);
        } else {
            s.nextReread = {};
            s.rereadGap = kFirstReread;
        }
    }
    readText(into);
    return true;
}

QImage X11Clipboard::picture() {
    Session& s = *m_session;
    const TakeInQueued after{s};
    s.requireOwner();
    if (s.ownedHere()) {
        const QMimeData* data = ownMimeData();
        if (!data || !data->hasImage())
            unavailable();
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (image.isNull())
            badPicture();
        return image;
    }
    if (s.unresponsive())
        unavailable();
    const ImageKind* kind = s.imageTarget(s.currentTargets());
    if (!kind)
        unavailable();
    return decode(s.fetch(s.atoms[kind->target], kImageLimit), kind->format);
}

void X11Clipboard::beginRound() {
    Session& s = *m_session;
    s.inRound = true;
    s.pinned = false;
}

void X11Clipboard::clear() {
    Session& s = *m_session;
    const TakeInQueued after{s};
    s.inRound = false;
    // Deliberately not a plain "nobody owns it now": only the owner the first look since the
    // last clear found is dismissed, by the time it took the selection, so that a copy made
    // after that look is never emptied away unread. The server ignores the request when a newer
    // owner has come since, and the next look finds the newer one. With no look yet (the clipboard
    // as the program found it at its start), this is the look, and whatever is there now goes.
    if (!s.pinned)
        s.look();
    s.pinned = false;
    if (s.broken() || s.pinnedOwner == XCB_NONE)
        return;
    xcb_set_selection_owner(s.connection, XCB_NONE, s.atoms[kClipboard], s.pinnedTime);
    xcb_flush(s.connection);
    s.dismissed = s.pinnedOwner;
    s.clearReported = false;
    // Nobody new seen since the look: the clipboard is empty now. Otherwise the newer owner
    // stands, and has been told about.
    if (s.generation == s.pinnedGeneration)
        s.setOwner(XCB_NONE, XCB_CURRENT_TIME);
}

bool X11Clipboard::followsOwner() const {
    return m_session->xfixes;
}

bool X11Clipboard::owned() {
    Session& s = *m_session;
    const TakeInQueued after{s};
    return !s.refresh() || s.owner != XCB_NONE;
}

void X11Clipboard::onNewOwner(std::function<void()> notice) {
    m_session->watch(std::move(notice));
}

bool X11Clipboard::ownerRetook() {
    Session& s = *m_session;
    const TakeInQueued after{s};
    s.refresh();
    return s.retaken();
}

} // namespace host
