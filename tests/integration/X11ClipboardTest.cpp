// The X11 clipboard against real owners on the test display: xclip as the outside program,
// and small xcb owners of our own for the answers xclip cannot give (several targets at
// once, a refusal, no answer at all).
#include "host/x11/X11Clipboard.h"

#include "host/HostError.h"
#include "tests/kit/PictureMaker.h"
#include "tests/kit/SelectionOwner.h"
#include "tests/kit/Xclip.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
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
        QString target;                                // empty: xclip's UTF8_STRING
        std::optional<QByteArray> read = std::nullopt; // when not the owner's bytes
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
        // STRING is Latin-1: each byte from 0x80 is that character, in UTF-8
        {"STRING", "Latin-1 \xe9\xe8", QStringLiteral("STRING"),
         QByteArray("Latin-1 \xc3\xa9\xc3\xa8")},
        {"STRING at the ends of the range", QByteArray("\x7f\x80\xbf\xc0\xff\0z", 7),
         QStringLiteral("STRING"), QByteArray("\x7f\xc2\x80\xc2\xbf\xc3\x80\xc3\xbf\0z", 11)},
        {"TEXT", "text\x01\x02", QStringLiteral("TEXT")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XclipCopy copy(c.bytes, c.target);
        ASSERT_TRUE(copy.waitOwned());
        EXPECT_TRUE(clipboard->hasFormat(ClipFormat::Text));
        EXPECT_FALSE(clipboard->hasFormat(ClipFormat::Bitmap));
        EXPECT_EQ(clipboard->text(), c.read.value_or(c.bytes));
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

// A copy made after the last look (between reading one text and emptying the clipboard)
// has not been read: clearing must leave it for the next read.
TEST_F(X11ClipboardTest, ClearLeavesACopyMadeAfterTheLastLook) {
    XclipCopy first("read");
    ASSERT_TRUE(first.waitOwned());
    ASSERT_TRUE(clipboard->hasFormat(ClipFormat::Text));
    ASSERT_EQ(clipboard->text(), QByteArray("read"));

    XclipCopy second("copied after the read");
    ASSERT_TRUE(first.waitReleased(5000)) << "the second copy never took the selection";
    ASSERT_TRUE(second.waitOwned());
    clipboard->clear();
    EXPECT_FALSE(second.waitReleased(300)) << "the unread copy was cleared";
    ASSERT_TRUE(clipboard->hasFormat(ClipFormat::Text));
    EXPECT_EQ(clipboard->text(), QByteArray("copied after the read"));

    clipboard->clear();
    EXPECT_TRUE(second.waitReleased(5000));
}

// In a round, an owner that came after its first look (here: in place of nobody) is not read
// before the round's clear: read then, it would be left by that clear, which dismisses only
// the first owner, and read once more in the next round.
TEST_F(X11ClipboardTest, AnOwnerThatCameAfterARoundsFirstLookWaitsForTheNextRound) {
    clipboard->beginRound();
    ASSERT_FALSE(clipboard->hasFormat(ClipFormat::Text));
    XclipCopy copy(encoded(sample(8, 8), "PNG"), QStringLiteral("image/png"));
    ASSERT_TRUE(copy.waitOwned());
    EXPECT_FALSE(clipboard->hasFormat(ClipFormat::Bitmap));
    EXPECT_EQ(errorOf([&] { clipboard->picture(); }), ErrorNumber::ClipboardUnavailable);
    clipboard->clear();
    EXPECT_FALSE(copy.waitReleased(300)) << "the unread copy was cleared";

    clipboard->beginRound();
    ASSERT_TRUE(clipboard->hasFormat(ClipFormat::Bitmap));
    EXPECT_EQ(clipboard->picture().size(), QSize(8, 8));
    clipboard->clear();
    EXPECT_TRUE(copy.waitReleased(5000));
}

// Before any look (the program's start) clearing empties whatever is there by then, also
// a copy made after the connection was opened.
TEST_F(X11ClipboardTest, ClearBeforeAnyLookEmptiesWhateverIsThere) {
    std::unique_ptr<host::X11Clipboard> fresh = host::X11Clipboard::connect();
    ASSERT_TRUE(fresh);
    XclipCopy copy("copied while the program starts");
    ASSERT_TRUE(copy.waitOwned());
    fresh->clear();
    EXPECT_TRUE(copy.waitReleased(5000));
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
    using Offer = SelectionOwner::Offer;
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
        SelectionOwner owner(c.offers, SelectionOwner::Behaviour::Serve);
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
    SelectionOwner owner(
        {{"UTF8_STRING", "never sent"}, {"image/png", encoded(sample(3, 3), "PNG")}},
        SelectionOwner::Behaviour::Refuse);
    ASSERT_TRUE(owner.owns());
    EXPECT_TRUE(clipboard->hasFormat(ClipFormat::Text));
    EXPECT_EQ(errorOf([&] { clipboard->text(); }), ErrorNumber::ClipboardUnavailable);
    EXPECT_EQ(errorOf([&] { clipboard->picture(); }), ErrorNumber::ClipboardUnavailable);
}

TEST_F(X11ClipboardTest, SilentOwnerIsGivenUpAndClearedAway) {
    {
        SelectionOwner owner({{"UTF8_STRING", "never sent"}}, SelectionOwner::Behaviour::Ignore);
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
