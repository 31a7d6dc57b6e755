// The X11 clipboard against real owners on the test display: xclip as the outside program,
// and small xcb owners of our own for the answers xclip cannot give (several targets at
// once, a refusal, no answer at all, an answer seconds late). Each owner is read whole on the
// clipboard's own thread and waits as a copy for the round that takes it.
#include "host/x11/X11Clipboard.h"

#include "host/HostError.h"
#include "tests/kit/PictureMaker.h"
#include "tests/kit/SelectionOwner.h"
#include "tests/kit/Xclip.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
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
            // Run the event loop meanwhile: it feeds xclip its input, lets Qt answer, and
            // brings the copies the clipboard's reader has read.
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    // Waits for the next copy and begins the round that takes it; false when none came.
    bool nextCopy(int timeoutMs = 5000) {
        if (!waitUntil([&] { return clipboard->owned(); }, timeoutMs))
            return false;
        clipboard->beginRound();
        return true;
    }
    // Runs the event loop for `ms` and tells whether a copy came meanwhile.
    bool copyWithin(int ms) {
        return waitUntil([&] { return clipboard->owned(); }, ms);
    }
};

TEST(X11ClipboardConnect, GivesNothingWithoutADisplay) {
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":4095");
    EXPECT_EQ(host::X11Clipboard::connect(), nullptr);
    qputenv("DISPLAY", display);
}

TEST_F(X11ClipboardTest, ARoundWithNoCopyOffersNothing) {
    EXPECT_FALSE(clipboard->owned());
    clipboard->beginRound();
    EXPECT_FALSE(clipboard->hasFormat(ClipFormat::Text));
    EXPECT_FALSE(clipboard->hasFormat(ClipFormat::Bitmap));
    EXPECT_EQ(errorOf([&] { clipboard->text(); }), ErrorNumber::ClipboardUnavailable);
    EXPECT_EQ(errorOf([&] { clipboard->picture(); }), ErrorNumber::ClipboardUnavailable);
    EXPECT_EQ(errorOf([&] { clipboard->release(); }), std::nullopt);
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
        ASSERT_TRUE(nextCopy());
        EXPECT_TRUE(clipboard->hasFormat(ClipFormat::Text));
        EXPECT_FALSE(clipboard->hasFormat(ClipFormat::Bitmap));
        EXPECT_EQ(clipboard->text(), c.read.value_or(c.bytes));
        clipboard->clear();
        EXPECT_TRUE(copy.waitReleased(5000)) << "captured, it is emptied";
    }
}

// A text its owner stores in one answer is handed on as soon as the owner has answered, and
// taken with its whole length told before its first byte: the append that takes it knows the
// line's length from its start.
TEST_F(X11ClipboardTest, ATextInOneAnswerIsTakenWithItsLengthToldFirst) {
    struct Told final : host::TextReceiver {
        std::optional<qsizetype> exactly;
        bool toldBeforeBytes = false;
        QByteArray bytes;
        void expectExactly(qsizetype size) override {
            exactly = size;
            toldBeforeBytes = bytes.isEmpty();
        }
        void receive(const char* data, qsizetype size) override { bytes.append(data, size); }
    };
    // Around the parts a long answer is read in: one whole, one and a few bytes, many.
    for (const qsizetype size :
         {qsizetype(15), qsizetype(256 << 10), qsizetype((256 << 10) + 3), qsizetype(1000000)}) {
        SCOPED_TRACE(size);
        QByteArray text(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            text[i] = char('a' + i % 23);
        XclipCopy copy(text);
        ASSERT_TRUE(nextCopy(10000));
        Told told;
        EXPECT_TRUE(clipboard->freshText(told));
        EXPECT_EQ(told.exactly, size);
        EXPECT_TRUE(told.toldBeforeBytes);
        EXPECT_TRUE(told.bytes == text);
        clipboard->clear();
        EXPECT_TRUE(copy.waitReleased(5000));
    }
}

// A long answer is read in parts. An owner that writes other bytes over its answer while that
// is read (against the rules, a moment later each time) leaves the one or the other whole, or
// no text: never a text made of both.
TEST_F(X11ClipboardTest, AnAnswerWrittenOverWhileItIsReadIsNeverTakenForAMixOfBoth) {
    QByteArray bytes(4 << 20, Qt::Uninitialized);
    QRandomGenerator generator(20261226);
    for (char& c : bytes)
        c = generator.bounded(2) ? 'a' : 'b';
    const QByteArray other = SelectionOwner::rewritten(bytes);
    int wholeTexts = 0;
    for (std::size_t round = 0; round < 2 * std::size(SelectionOwner::kRewriteAfterUs); ++round) {
        SCOPED_TRACE(round);
        SelectionOwner owner({{"UTF8_STRING", bytes}}, SelectionOwner::Behaviour::Rewrite);
        ASSERT_TRUE(owner.owns());
        if (!nextCopy(10000))
            continue; // nothing: left on the clipboard
        struct Gathered final : host::TextReceiver {
            QByteArray bytes;
            void receive(const char* data, qsizetype size) override { bytes.append(data, size); }
        } text;
        try {
            clipboard->freshText(text);
            EXPECT_TRUE(text.bytes == bytes || text.bytes == other)
                << "a text of " << text.bytes.size() << " bytes, of both";
            ++wholeTexts;
        } catch (const host::HostError&) {
            // no text: the transfer was given up
        }
        clipboard->clear();
    }
    EXPECT_GT(wholeTexts, 0) << "never a text: the test shows nothing";
}

TEST_F(X11ClipboardTest, LargeTextArrivesWholeAndCanBeReadAgainInItsRound) {
    // Far above the size xclip sends in one piece: it arrives in INCR chunks.
    QByteArray bytes(20 << 20, Qt::Uninitialized);
    QRandomGenerator generator(20240607);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    XclipCopy copy(bytes);
    // Most of the input is still queued in QProcess: the event loop hands it to xclip.
    ASSERT_TRUE(nextCopy(30000));
    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        const QByteArray received = clipboard->text();
        EXPECT_EQ(received.size(), bytes.size());
        EXPECT_TRUE(received == bytes);
    }
    clipboard->clear();
}

TEST_F(X11ClipboardTest, ClearEmptiesTheCapturedCopyAndReleaseLeavesIt) {
    {
        XclipCopy copy("left where it is");
        ASSERT_TRUE(nextCopy());
        clipboard->release();
        EXPECT_FALSE(copy.waitReleased(300)) << "a copy released stays on the clipboard";
        EXPECT_FALSE(copyWithin(300)) << "and is not read again";
    }
    XclipCopy copy("to be cleared");
    ASSERT_TRUE(nextCopy());
    clipboard->clear();
    EXPECT_TRUE(copy.waitReleased(5000));
    EXPECT_FALSE(xclip::owned());
    EXPECT_FALSE(clipboard->owned());
}

// Copies made while one waits to be taken are read as they come, each whole, and wait in
// order; emptying the first leaves the newer one, which is read already and comes next.
TEST_F(X11ClipboardTest, CopiesWaitInOrderAndEmptyingOneNeverDismissesANewerOne) {
    XclipCopy first("first");
    ASSERT_TRUE(first.waitOwned());
    ASSERT_TRUE(copyWithin(5000));
    XclipCopy second("second");
    ASSERT_TRUE(first.waitReleased(5000)) << "the second copy never took the selection";
    ASSERT_TRUE(second.waitOwned());

    ASSERT_TRUE(nextCopy());
    EXPECT_EQ(clipboard->text(), QByteArray("first"));
    clipboard->clear();
    EXPECT_FALSE(second.waitReleased(300)) << "the newer copy was emptied";
    ASSERT_TRUE(nextCopy());
    EXPECT_EQ(clipboard->text(), QByteArray("second"));
    clipboard->clear();
    EXPECT_TRUE(second.waitReleased(5000));
}

// Copies that come faster than any round: each through a window of its own, all read, in
// order, and the last one emptied only once its own round has taken it.
TEST_F(X11ClipboardTest, ABurstOfOwnersIsReadWholeInOrder) {
    std::unique_ptr<SelectionOwner> owner = SelectionOwner::connect();
    ASSERT_TRUE(owner);
    constexpr int kCopies = 30;
    for (int i = 0; i < kCopies; ++i) {
        ASSERT_TRUE(owner->copy("burst " + QByteArray::number(i), true));
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // Owners taken over before they were asked are gone unread; never out of order, never
    // twice, and the last one always read.
    std::vector<int> read;
    while (nextCopy(2000)) {
        const QByteArray text = clipboard->text();
        read.push_back(text.mid(6).toInt());
        clipboard->clear();
    }
    ASSERT_FALSE(read.empty());
    EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
    EXPECT_EQ(std::adjacent_find(read.begin(), read.end()), read.end());
    EXPECT_EQ(read.back(), kCopies - 1);
    EXPECT_TRUE(waitUntil([&] { return !owner->stillOwns(); }));
}

// Pairs of copies a fraction of a millisecond apart: the first owner is asked for everything
// at once the moment it is seen, so that it is mostly read before the second takes over; what
// is read is each owner's own, in order, and the second of a pair is never emptied unread.
TEST_F(X11ClipboardTest, PairsOfCopiesAFractionOfAMillisecondApartAreReadAsTheirOwnersGaveThem) {
    std::unique_ptr<SelectionOwner> owner = SelectionOwner::connect();
    ASSERT_TRUE(owner);
    int both = 0;
    for (int p = 0; p < 20; ++p) {
        SCOPED_TRACE(p);
        const QByteArray a = "pair " + QByteArray::number(p) + " first";
        const QByteArray b = "pair " + QByteArray::number(p) + " second";
        ASSERT_TRUE(owner->copy(a, true));
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        ASSERT_TRUE(owner->copy(b, true));
        std::vector<QByteArray> read;
        while (nextCopy(300)) {
            read.push_back(clipboard->text());
            clipboard->clear();
        }
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read.back(), b);
        if (read.size() == 2) {
            EXPECT_EQ(read.front(), a);
            ++both;
        }
        EXPECT_LE(read.size(), 2u);
    }
    std::cout << both << " of 20 pairs read whole" << std::endl;
}

// An owner whose transfer in pieces was given up on for a newer copy goes on with it, a piece
// whenever its property is deleted: nothing of it ever reaches the read of a later copy.
TEST_F(X11ClipboardTest, ATransferGivenUpForANewerCopyNeverReachesALaterOne) {
    const QByteArray large(64 << 20, 'A');
    SelectionOwner first({{"UTF8_STRING", large}}, SelectionOwner::Behaviour::Serve);
    ASSERT_TRUE(first.owns());
    std::unique_ptr<SelectionOwner> owner = SelectionOwner::connect();
    ASSERT_TRUE(owner);
    // Its transfer under way: 64 MiB take far longer than this.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const QByteArray text = "copy " + QByteArray::number(i);
        ASSERT_TRUE(owner->copy(text, true));
        ASSERT_TRUE(nextCopy());
        std::optional<QByteArray> read;
        try {
            read = clipboard->text();
        } catch (const host::HostError&) {
            // Handed on as its pieces began to come, then given up: no text there.
            ASSERT_EQ(i, 0);
            clipboard->release();
            ASSERT_TRUE(nextCopy());
            read = clipboard->text();
        }
        if (i == 0 && read == large) { // read whole before the newer copy came after all
            clipboard->clear();
            ASSERT_TRUE(nextCopy());
            read = clipboard->text();
        }
        ASSERT_TRUE(*read == text)
            << read->size() << " bytes, beginning \"" << read->left(16).toStdString() << "\"";
        clipboard->clear();
    }
}

// An owner given up on for a newer copy, answering late, writes its answer to a window that
// is still there: one built on the X library's defaults (xclip) ends on the error it would get
// otherwise, and takes its copy with it.
TEST_F(X11ClipboardTest, AnOwnerGivenUpOnThatAnswersLateGetsNoError) {
    SelectionOwner late({{"UTF8_STRING", "late"}}, SelectionOwner::Behaviour::Late);
    ASSERT_TRUE(late.owns());
    // Asked, and waiting to answer.
    ASSERT_TRUE(waitUntil([&] { return late.dataRequests() >= 1; }));
    XclipCopy next("next");
    ASSERT_TRUE(nextCopy());
    EXPECT_EQ(clipboard->text(), QByteArray("next"));
    clipboard->clear();
    EXPECT_TRUE(next.waitReleased(5000));
    // Its answer comes once it has slept, and the server's word on it a moment later.
    copyWithin(SelectionOwner::kLateMs + 1500);
    EXPECT_EQ(late.errors(), 0);
}

// At the start (outside any round) clearing empties whatever is there by then, also a copy
// made after the connection was opened, and no copy read before is ever offered.
TEST_F(X11ClipboardTest, ClearOutsideARoundEmptiesWhateverIsThere) {
    std::unique_ptr<host::X11Clipboard> fresh = host::X11Clipboard::connect();
    ASSERT_TRUE(fresh);
    XclipCopy copy("copied while the program starts");
    ASSERT_TRUE(copy.waitOwned());
    ASSERT_TRUE(waitUntil([&] { return fresh->owned(); }));
    fresh->clear();
    EXPECT_TRUE(copy.waitReleased(5000));
    EXPECT_FALSE(waitUntil([&] { return fresh->owned(); }, 300));
}

TEST_F(X11ClipboardTest, PngIsAPictureNotText) {
    const QImage source = sample(67, 31);
    XclipCopy copy(encoded(source, "PNG"), QStringLiteral("image/png"));
    ASSERT_TRUE(nextCopy());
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
        {"not a picture", "this is not a PNG file at all"},
        {"cut off after the header", encoded(sample(40, 40), "PNG").left(40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XclipCopy copy(c.png, QStringLiteral("image/png"));
        ASSERT_TRUE(nextCopy());
        EXPECT_TRUE(clipboard->hasFormat(ClipFormat::Bitmap));
        EXPECT_EQ(errorOf([&] { clipboard->picture(); }), ErrorNumber::BadPicture);
        clipboard->release();
    }
}

// Only the memory its pixels take limits a picture, not its sides.
TEST_F(X11ClipboardTest, APictureOfAnySidesIsDecoded) {
    for (const QSize size : {QSize(16385, 1), QSize(1, 16385), QSize(40000, 2)}) {
        SCOPED_TRACE(size.width());
        const QImage source = sample(size.width(), size.height());
        XclipCopy copy(encoded(source, "PNG"), QStringLiteral("image/png"));
        ASSERT_TRUE(nextCopy());
        const QImage received = clipboard->picture();
        EXPECT_TRUE(samePixels(received, source));
        clipboard->release();
    }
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionOwner owner(c.offers, SelectionOwner::Behaviour::Serve);
        ASSERT_TRUE(owner.owns());
        ASSERT_TRUE(nextCopy());
        EXPECT_EQ(clipboard->hasFormat(ClipFormat::Text), c.text.has_value());
        EXPECT_EQ(clipboard->hasFormat(ClipFormat::Bitmap), c.picture.has_value());
        if (c.text) {
            EXPECT_EQ(clipboard->text(), *c.text);
        }
        if (c.picture) {
            EXPECT_TRUE(samePixels(clipboard->picture(), *c.picture));
        }
        clipboard->clear();
    }
}

// What the program cannot capture is no copy to take: it stays with its owner, to be pasted.
TEST_F(X11ClipboardTest, AnOwnerWithNothingToCaptureIsLeftAlone) {
    using Offer = SelectionOwner::Offer;
    struct Case {
        const char* name;
        std::vector<Offer> offers;
        SelectionOwner::Behaviour behaviour;
    };
    const Case cases[] = {
        {"files copied in a file manager",
         {{"text/uri-list", "file:///tmp/a\r\n"}, {"x-special/gnome-copied-files", "copy"}},
         SelectionOwner::Behaviour::Serve},
        {"a picture format nobody reads",
         {{"image/x-never-heard-of", "data"}},
         SelectionOwner::Behaviour::Serve},
        {"every conversion refused",
         {{"UTF8_STRING", "never sent"}, {"image/png", encoded(sample(3, 3), "PNG")}},
         SelectionOwner::Behaviour::Refuse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionOwner owner(c.offers, c.behaviour);
        ASSERT_TRUE(owner.owns());
        EXPECT_FALSE(copyWithin(500));
        EXPECT_TRUE(owner.stillOwns());
    }
}

// An owner that answers seconds late is waited for; one that does not answer at all holds
// nothing up: the next owner is read the moment it comes, and the silent one is never emptied.
TEST_F(X11ClipboardTest, ALateOwnerIsWaitedForAndASilentOneHoldsUpNobody) {
    {
        SelectionOwner late({{"UTF8_STRING", "worth the wait"}}, SelectionOwner::Behaviour::Late);
        ASSERT_TRUE(late.owns());
        ASSERT_TRUE(nextCopy(SelectionOwner::kLateMs + 10000));
        EXPECT_EQ(clipboard->text(), QByteArray("worth the wait"));
        clipboard->clear();
    }
    for (const auto behaviour :
         {SelectionOwner::Behaviour::Ignore, SelectionOwner::Behaviour::ListOnly}) {
        SelectionOwner silent({{"UTF8_STRING", "never sent"}}, behaviour);
        ASSERT_TRUE(silent.owns());
        EXPECT_FALSE(copyWithin(300));
        EXPECT_TRUE(silent.stillOwns());
        XclipCopy copy("after the silent one");
        ASSERT_TRUE(nextCopy());
        EXPECT_EQ(clipboard->text(), QByteArray("after the silent one"));
        clipboard->clear();
        EXPECT_TRUE(copy.waitReleased(5000));
    }
}

// Every answer is matched to its request: an owner given up on for a newer one answers
// seconds later, while the newer one is still awaited, and that answer is not taken for the
// newer owner's copy.
TEST_F(X11ClipboardTest, ALateAnswerOfAnOwnerGivenUpIsNeverTakenForTheNewerCopy) {
    SelectionOwner first({{"UTF8_STRING", "the first, given up"}}, SelectionOwner::Behaviour::Late);
    ASSERT_TRUE(first.owns());
    ASSERT_TRUE(waitUntil([&] { return first.dataRequests() > 0; })) << "the first was not asked";
    // Asked now, it answers a little after the first one does.
    SelectionOwner newer({{"UTF8_STRING", "the newer copy"}}, SelectionOwner::Behaviour::Late);
    ASSERT_TRUE(newer.owns());
    ASSERT_TRUE(nextCopy(2 * SelectionOwner::kLateMs + 10000));
    EXPECT_EQ(clipboard->text(), QByteArray("the newer copy"));
    clipboard->clear();
    EXPECT_FALSE(copyWithin(1000)) << "the late answer came as a copy of its own";
}

// No bound on the time or the rate while an owner goes on sending: three megabytes at a
// quarter of a megabyte a second arrive whole, a piece a second.
TEST_F(X11ClipboardTest, AnOwnerSendingSlowlyIsReadWholeHoweverLongItTakes) {
    QByteArray bytes(3 << 20, Qt::Uninitialized);
    QRandomGenerator generator(20261225);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    SelectionOwner slow({{"UTF8_STRING", bytes}}, SelectionOwner::Behaviour::Stream);
    ASSERT_TRUE(slow.owns());
    const int pieces = int(bytes.size() / SelectionOwner::kPieceBytes) + 1;
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(nextCopy(pieces * SelectionOwner::kStreamMs + 10000));
    // Handed on as its pieces began to come, long before the last of them.
    EXPECT_LT(since.elapsed(), pieces * SelectionOwner::kStreamMs / 2);
    struct Gathered final : host::TextReceiver {
        QByteArray bytes;
        void receive(const char* data, qsizetype size) override { bytes.append(data, size); }
    } gathered;
    EXPECT_TRUE(clipboard->freshText(gathered));
    EXPECT_TRUE(gathered.bytes == bytes);
    EXPECT_TRUE(clipboard->text() == bytes) << "not to be read again in its round";
    clipboard->clear();
}

// Given up after its patience, a silent owner is asked again only now and then, at growing
// intervals, and its copy stays on the clipboard.
TEST(X11ClipboardPatience, AnOwnerGivenUpIsAskedAgainAtGrowingIntervals) {
    host::X11Clipboard::Patience patience;
    patience.firstAnswer = std::chrono::milliseconds(200);
    patience.firstRetry = std::chrono::milliseconds(200);
    std::unique_ptr<host::X11Clipboard> clipboard = host::X11Clipboard::connect(patience);
    ASSERT_TRUE(clipboard);
    SelectionOwner silent({{"UTF8_STRING", "never sent"}}, SelectionOwner::Behaviour::ListOnly);
    ASSERT_TRUE(silent.owns());
    // Asked at 0, then given up at 0.2 s and asked again at 0.4, 0.8 (+0.2), 1.4 (+0.2), ...:
    // in 3 s at most five times, rather than the fifteen of a fixed interval.
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(clipboard->owned());
    EXPECT_GE(silent.dataRequests(), 2);
    EXPECT_LE(silent.dataRequests(), 5);
    EXPECT_TRUE(silent.stillOwns());
}

TEST_F(X11ClipboardTest, OwnCopiesAreReadLikeAnyOther) {
    // The reader has an X connection of its own; the window's thread answers for this process.
    QGuiApplication::clipboard()->setText(QStringLiteral("copied here \u00e9"));
    ASSERT_TRUE(nextCopy());
    EXPECT_EQ(clipboard->text(), QByteArray("copied here \xc3\xa9"));
    clipboard->clear();
    // The next copy once the server has the clipboard emptied: Qt may take it again with the
    // same time, and an emptying that reached the server after it would empty it unread.
    ASSERT_TRUE(waitUntil([] { return !xclip::owned(); }));

    const QImage source = sample(9, 7);
    QGuiApplication::clipboard()->setImage(source);
    ASSERT_TRUE(nextCopy());
    EXPECT_TRUE(samePixels(clipboard->picture(), source));
    clipboard->clear();
    EXPECT_TRUE(waitUntil([] { return !xclip::owned(); }));
}

} // namespace
