// The X11 clipboard against real owners on the test display: xclip as the outside program,
// and small xcb owners of our own for the answers xclip cannot give (several targets at
// once, a refusal, no answer at all).
#include "host/x11/X11Clipboard.h"

#include "host/HostError.h"
#include "tests/support/Xclip.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

using host::ClipFormat;
using host::ErrorNumber;

// The error a call raised, or nothing when it returned.
std::optional<ErrorNumber> errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const host::HostError& error) {
        return error.number();
    }
    return std::nullopt;
}

// A picture whose every pixel differs from its neighbours, so that a shifted, flipped or
// recoloured copy does not compare equal.
QImage sample(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y) & 0xff, (y * 91 + 7) & 0xff, (x ^ y) & 0xff));
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

bool samePixels(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendBigEndian(QByteArray& out, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xff));
}

// The start of a PNG file: the signature and a well-formed IHDR claiming the given size,
// with no pixel data after it.
QByteArray pngHeader(quint32 width, quint32 height) {
    QByteArray chunk("IHDR");
    appendBigEndian(chunk, width);
    appendBigEndian(chunk, height);
    chunk.append("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendBigEndian(png, 13);
    png.append(chunk);
    appendBigEndian(png, crc32(chunk));
    return png;
}

xcb_atom_t intern(xcb_connection_t* connection, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// A CLIPBOARD owner on a connection of its own. It lists the given targets in TARGETS
// and, depending on its behaviour, serves them, refuses every one of them, or never reads
// a request at all.
class TestOwner final {
public:
    enum class Behaviour { Serve, Refuse, Ignore };
    struct Offer {
        QByteArray target;
        QByteArray data;
    };

    TestOwner(std::vector<Offer> offers, Behaviour behaviour) : m_behaviour(behaviour) {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_clipboard = intern(m_connection, "CLIPBOARD");
        m_targets = intern(m_connection, "TARGETS");
        for (Offer& offer : offers)
            m_offers.push_back({intern(m_connection, offer.target), std::move(offer.data)});

        xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr);
        m_owns = owner && owner->owner == m_window;
        std::free(owner);
        if (m_behaviour != Behaviour::Ignore)
            m_thread = std::thread([this] { serve(); });
    }

    ~TestOwner() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }

    TestOwner(const TestOwner&) = delete;
    TestOwner& operator=(const TestOwner&) = delete;

    bool owns() const { return m_owns; }

private:
    struct Served {
        xcb_atom_t target;
        QByteArray data;
    };

    void serve() {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stop && !xcb_connection_has_error(m_connection)) {
            pollfd ready{fd, POLLIN, 0};
            ::poll(&ready, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                    answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                std::free(event);
            }
        }
    }

    void answer(const xcb_selection_request_event_t& request) {
        xcb_atom_t property = XCB_NONE;
        if (request.target == m_targets) {
            std::vector<xcb_atom_t> list{m_targets};
            for (const Served& offer : m_offers)
                list.push_back(offer.target);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor,
                                request.property, XCB_ATOM_ATOM, 32,
                                static_cast<uint32_t>(list.size()), list.data());
            property = request.property;
        } else if (m_behaviour == Behaviour::Serve) {
            for (const Served& offer : m_offers) {
                if (offer.target != request.target)
                    continue;
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor,
                                    request.property, offer.target, 8,
                                    static_cast<uint32_t>(offer.data.size()),
                                    offer.data.constData());
                property = request.property;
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
    }

    Behaviour m_behaviour;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    std::vector<Served> m_offers;
    bool m_owns = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class X11ClipboardTest : public ::testing::Test {
protected:
    std::unique_ptr<host::X11Clipboard> clipboard = host::X11Clipboard::connect();

    void SetUp() override {
        ASSERT_TRUE(clipboard) << "no X display";
        clipboard->clear();
        ASSERT_TRUE(waitUntil([] { return !xclip::owned(); })) << "the clipboard stays owned";
    }

    void TearDown() override {
        if (clipboard)
            clipboard->clear();
        // Let Qt see that it lost the selection, if it had it.
        QCoreApplication::processEvents();
    }

    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            // Run the event loop meanwhile: it feeds xclip its input and lets Qt answer.
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }
};

TEST(X11ClipboardConnect, GivesNothingWithoutADisplay) {
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":4095");
    EXPECT_EQ(host::X11Clipboard::connect(), nullptr);
    qputenv("DISPLAY", display);
}

TEST_F(X11ClipboardTest, EmptyClipboardOffersNothing) {
    EXPECT_FALSE(clipboard->hasFormat(ClipFormat::Text));
    EXPECT_FALSE(clipboard->hasFormat(ClipFormat::Bitmap));
    EXPECT_EQ(errorOf([&] { clipboard->text(); }), ErrorNumber::ClipboardUnavailable);
    EXPECT_EQ(errorOf([&] { clipboard->picture(); }), ErrorNumber::ClipboardUnavailable);
    EXPECT_EQ(errorOf([&] { clipboard->clear(); }), std::nullopt);
    EXPECT_FALSE(xclip::owned());
}

TEST_F(X11ClipboardTest, TextArrivesAsTheOwnersBytes) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString target; // empty: xclip's UTF8_STRING
    };
    const Case cases[] = {
        {"ascii", "plain words 123", {}},
        {"multi-byte UTF-8", "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80", {}},
        {"invalid UTF-8", QByteArray("a\xff\xfe\x80z"), {}},
        {"embedded NUL", QByteArray("before\0after", 12), {}},
        {"trailing NUL", QByteArray("text\0", 5), {}},
        {"CR LF inside", "line 1\r\nline 2\r\n\r\nend", {}},
        {"empty", QByteArray(), {}},
        {"text/plain;charset=utf-8", "\xc3\xa9t\xc3\xa9\xff",
         QStringLiteral("text/plain;charset=utf-8")},
        {"text/plain", "plain\xfe", QStringLiteral("text/plain")},
        {"STRING", "Latin-1 \xe9\xe8", QStringLiteral("STRING")},
        {"TEXT", "text\x01\x02", QStringLiteral("TEXT")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XclipCopy copy(c.bytes, c.target);
        ASSERT_TRUE(copy.waitOwned());
        EXPECT_TRUE(clipboard->hasFormat(ClipFormat::Text));
        EXPECT_FALSE(clipboard->hasFormat(ClipFormat::Bitmap));
        EXPECT_EQ(clipboard->text(), c.bytes);
    }
}

TEST_F(X11ClipboardTest, LargeTextArrivesWholeAndCanBeReadAgain) {
    // Far above the size xclip sends in one piece: it arrives in INCR chunks.
    QByteArray bytes(20 << 20, Qt::Uninitialized);
    QRandomGenerator generator(20240607);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    XclipCopy copy(bytes);
    // Most of the input is still queued in QProcess: the event loop hands it to xclip.
    ASSERT_TRUE(waitUntil([&] { return clipboard->hasFormat(ClipFormat::Text); }, 30000));
    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        const QByteArray received = clipboard->text();
        EXPECT_EQ(received.size(), bytes.size());
        EXPECT_TRUE(received == bytes);
    }
}

TEST_F(X11ClipboardTest, ClearEndsTheOwnersHold) {
    XclipCopy copy("to be cleared");
    ASSERT_TRUE(copy.waitOwned());
    ASSERT_TRUE(clipboard->hasFormat(ClipFormat::Text));
    clipboard->clear();
    EXPECT_TRUE(copy.waitReleased(5000));
    EXPECT_FALSE(xclip::owned());
    EXPECT_FALSE(clipboard->hasFormat(ClipFormat::Text));
    EXPECT_EQ(errorOf([&] { clipboard->clear(); }), std::nullopt);
}

TEST_F(X11ClipboardTest, PngIsAPictureNotText) {
    const QImage source = sample(67, 31);
    XclipCopy copy(encoded(source, "PNG"), QStringLiteral("image/png"));
    ASSERT_TRUE(copy.waitOwned());
    EXPECT_TRUE(clipboard->hasFormat(ClipFormat::Bitmap));
    EXPECT_FALSE(clipboard->hasFormat(ClipFormat::Text));
    EXPECT_EQ(errorOf([&] { clipboard->text(); }), ErrorNumber::ClipboardUnavailable);
    const QImage received = clipboard->picture();
    EXPECT_EQ(received.size(), source.size());
    EXPECT_TRUE(samePixels(received, source));
}

TEST_F(X11ClipboardTest, PicturesTooLargeOrBrokenAreRefused) {
    struct Case {
        const char* name;
        QByteArray png;
    };
    const Case cases[] = {
        {"header claiming 100000 x 100000", pngHeader(100000, 100000)},
        {"header claiming 0 x 10", pngHeader(0, 10)},
        {"one pixel wider than the limit", encoded(sample(16385, 1), "PNG")},
        {"one pixel taller than the limit", encoded(sample(1, 16385), "PNG")},
        {"not a picture", "this is not a PNG file at all"},
        {"cut off after the header", encoded(sample(40, 40), "PNG").left(40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XclipCopy copy(c.png, QStringLiteral("image/png"));
        ASSERT_TRUE(copy.waitOwned());
        EXPECT_TRUE(clipboard->hasFormat(ClipFormat::Bitmap));
        EXPECT_EQ(errorOf([&] { clipboard->picture(); }), ErrorNumber::BadPicture);
    }
}

TEST_F(X11ClipboardTest, PictureAtTheSizeLimitIsDecoded) {
    const QImage source = sample(16384, 2);
    XclipCopy copy(encoded(source, "PNG"), QStringLiteral("image/png"));
    ASSERT_TRUE(copy.waitOwned());
    const QImage received = clipboard->picture();
    EXPECT_TRUE(samePixels(received, source));
}

TEST_F(X11ClipboardTest, PreferredTargetIsRead) {
    using Offer = TestOwner::Offer;
    const QImage first = sample(5, 4);
    const QImage second = sample(4, 5);
    struct Case {
        const char* name;
        std::vector<Offer> offers; // listed in this order
        std::optional<QByteArray> text;
        std::optional<QImage> picture;
    };
    const Case cases[] = {
        {"UTF8_STRING before STRING and text/plain",
         {{"STRING", "latin"}, {"text/plain", "plain"}, {"UTF8_STRING", "utf8"}},
         "utf8",
         {}},
        {"text/plain;charset=utf-8 before text/plain",
         {{"text/plain", "plain"}, {"text/plain;charset=utf-8", "charset"}},
         "charset",
         {}},
        {"text/plain before STRING", {{"STRING", "latin"}, {"text/plain", "plain"}}, "plain", {}},
        {"STRING before TEXT", {{"TEXT", "text"}, {"STRING", "latin"}}, "latin", {}},
        {"PNG before BMP",
         {{"image/bmp", encoded(first, "BMP")}, {"image/png", encoded(second, "PNG")}},
         {},
         second},
        {"BMP under another name", {{"image/x-ms-bmp", encoded(first, "BMP")}}, {}, first},
        {"text and picture side by side",
         {{"image/png", encoded(first, "PNG")}, {"UTF8_STRING", "caption"}},
         "caption",
         first},
        {"a picture format nobody reads", {{"image/x-never-heard-of", "data"}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestOwner owner(c.offers, TestOwner::Behaviour::Serve);
        ASSERT_TRUE(owner.owns());
        EXPECT_EQ(clipboard->hasFormat(ClipFormat::Text), c.text.has_value());
        EXPECT_EQ(clipboard->hasFormat(ClipFormat::Bitmap), c.picture.has_value());
        if (c.text) {
            EXPECT_EQ(clipboard->text(), *c.text);
        }
        if (c.picture) {
            EXPECT_TRUE(samePixels(clipboard->picture(), *c.picture));
        }
    }
}

TEST_F(X11ClipboardTest, RefusedConversionIsUnavailable) {
    TestOwner owner({{"UTF8_STRING", "never sent"}, {"image/png", encoded(sample(3, 3), "PNG")}},
                    TestOwner::Behaviour::Refuse);
    ASSERT_TRUE(owner.owns());
    EXPECT_TRUE(clipboard->hasFormat(ClipFormat::Text));
    EXPECT_EQ(errorOf([&] { clipboard->text(); }), ErrorNumber::ClipboardUnavailable);
    EXPECT_EQ(errorOf([&] { clipboard->picture(); }), ErrorNumber::ClipboardUnavailable);
}

TEST_F(X11ClipboardTest, SilentOwnerIsGivenUpAndClearedAway) {
    {
        TestOwner owner({{"UTF8_STRING", "never sent"}}, TestOwner::Behaviour::Ignore);
        ASSERT_TRUE(owner.owns());
        EXPECT_FALSE(clipboard->hasFormat(ClipFormat::Text));
        EXPECT_FALSE(clipboard->hasFormat(ClipFormat::Bitmap));
        EXPECT_EQ(errorOf([&] { clipboard->text(); }), ErrorNumber::ClipboardUnavailable);
        EXPECT_EQ(errorOf([&] { clipboard->picture(); }), ErrorNumber::ClipboardUnavailable);
        EXPECT_EQ(errorOf([&] { clipboard->clear(); }), std::nullopt);
        EXPECT_FALSE(xclip::owned());
    }
    // The next owner is asked again, and answered.
    XclipCopy copy("after the silent one");
    ASSERT_TRUE(copy.waitOwned());
    EXPECT_TRUE(clipboard->hasFormat(ClipFormat::Text));
    EXPECT_EQ(clipboard->text(), QByteArray("after the silent one"));
}

TEST_F(X11ClipboardTest, OwnCopiesAreReadWithoutAskingOurselves) {
    // Qt answers for this process only from its event loop, which does not run meanwhile.
    QGuiApplication::clipboard()->setText(QStringLiteral("copied here \u00e9"));
    ASSERT_TRUE(waitUntil([&] { return clipboard->hasFormat(ClipFormat::Text); }));
    EXPECT_EQ(clipboard->text(), QByteArray("copied here \xc3\xa9"));

    const QImage source = sample(9, 7);
    QGuiApplication::clipboard()->setImage(source);
    ASSERT_TRUE(waitUntil([&] { return clipboard->hasFormat(ClipFormat::Bitmap); }));
    EXPECT_TRUE(samePixels(clipboard->picture(), source));

    clipboard->clear();
    EXPECT_FALSE(clipboard->hasFormat(ClipFormat::Bitmap));
    EXPECT_TRUE(waitUntil([] { return !xclip::owned(); }));
}

} // namespace
