// Hostile clipboard contents, copied by xclip into the real main window with "Save to a
// file": pictures that are broken, empty, tiny, huge or decompression bombs, and a text of
// hundreds of megabytes. Each has one outcome, stated in the table: the picture is refused
// (no file, no message, its number used up, left on the clipboard) or saved whole; and in
// every case the program goes on to capture the next picture normally.
#include "tests/kit/PictureMaker.h"
#include "tests/reliability/LargePicture.h"
#include "tests/reliability/Reliability.h"
#include "tests/reliability/SoakInput.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainWindowOnX11.h"

#include <QCryptographicHash>

#include <cstring>
#include <functional>

namespace {

using namespace reliability;

enum class Outcome { Refused, Saved };

struct HostileCase {
    const char* name;
    const char* target;
    std::function<QByteArray()> bytes;
    Outcome outcome;
    // For a saved picture: checks screen1.BMP.
    std::function<void(const QString& bmp)> check;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

QImage sample(int width, int height) {
    std::mt19937_64 random(width * 7919 + height);
    return noise(random, width, height);
}

QByteArray flipped(QByteArray bytes, qsizetype from, qsizetype count) {
    for (qsizetype i = from; i < from + count && i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ 0x5a);
    return bytes;
}

const HostileCase kCases[] = {
    {"PngCutInTheMiddleOfItsPixels", "image/png",
     [] {
         const QByteArray whole = encoded(sample(64, 64));
         return whole.left(whole.size() / 2);
     },
     Outcome::Refused, nullptr},
    {"PngWithCorruptPixelData", "image/png",
     [] {
         const QByteArray whole = encoded(sample(64, 64));
         return flipped(whole, whole.size() / 3, 40);
     },
     Outcome::Refused, nullptr},
    {"PngCutAfterItsHeader", "image/png", [] { return encoded(sample(64, 64)).left(40); },
     Outcome::Refused, nullptr},
    {"NothingAtAllAsPng", "image/png", [] { return QByteArray(); }, Outcome::Refused, nullptr},
    {"PngOfZeroWidth", "image/png",
     [] {
         return PngMaker::make(
             0, 10, 8, PngMaker::Rgb, [](quint32) { return QByteArray(); }, 10);
     },
     Outcome::Refused, nullptr},
    {"TextUnderAPictureName", "image/png", [] { return QByteArray("this is no picture"); },
     Outcome::Refused, nullptr},
    {"OnePixel", "image/png", [] { return encoded(sample(1, 1)); }, Outcome::Saved,
     [](const QString& bmp) {
         EXPECT_TRUE(bitmapFile(bmp) == sample(1, 1));
     }},
    {"PngOf16000By16000", "image/png", [] { return largePng(16000, 16000, PngMaker::Rgb); },
     Outcome::Saved,
     [](const QString& bmp) {
         expectLargeBitmap(bmp, 16000, 16000, band);
     }},
    {"SmallPngClaiming100000By100000", "image/png",
     [] {
         return PngMaker::make(
             100000, 100000, 8, PngMaker::Rgba, [](quint32) { return QByteArray(400000, '\0'); },
             8);
     },
     Outcome::Refused, nullptr},
    {"PngOf2GigabytesWithinTheSideLimits", "image/png",
     [] {
         // 16384 x 16384 at 16 bits a channel: a few megabytes that decode to 2 GB.
         const QByteArray zeros(16384 * 8, '\0');
         return PngMaker::make(
             16384, 16384, 16, PngMaker::Rgba, [&](quint32) { return zeros; }, 16384);
     },
     Outcome::Refused, nullptr},
    {"BmpCutInTheMiddleOfItsPixels", "image/bmp",
     [] {
         const QByteArray whole = encoded(sample(64, 64), "BMP");
         return whole.left(whole.size() / 2);
     },
     Outcome::Refused, nullptr},
    {"OnePixelBmp", "image/bmp", [] { return encoded(sample(1, 1), "BMP"); }, Outcome::Saved,
     [](const QString& bmp) {
         EXPECT_TRUE(bitmapFile(bmp) == sample(1, 1));
     }},
    {"BmpHeaderClaiming4000By3000WithNoPixels", "image/bmp",
     [] { return encoded(sample(4000, 3000), "BMP").left(54); }, Outcome::Refused, nullptr},
    {"JpegCutInTheMiddle", "image/jpeg",
     [] {
         const QByteArray whole = encoded(sample(64, 64), "JPEG");
         return whole.left(whole.size() / 2);
     },
     // The decoder fills what is missing with grey: saved as it decodes.
     Outcome::Saved,
     [](const QString& bmp) {
         const QByteArray whole = encoded(sample(64, 64), "JPEG");
         const QImage decoded = QImage::fromData(whole.left(whole.size() / 2), "JPEG")
                                    .convertToFormat(QImage::Format_RGB32);
         EXPECT_TRUE(bitmapFile(bmp) == decoded);
     }},
};

class HostileClipboardPicture : public MainWindowOnX11,
                                public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileClipboardPicture, HasItsOneOutcomeAndTheNextPictureIsSavedNormally) {
    const HostileCase& c = GetParam();
    saveBitmaps();
    XclipCopy copy(c.bytes(), QString::fromLatin1(c.target));
    ASSERT_TRUE(copy.waitOwned());
    if (c.outcome == Outcome::Refused) {
        runFor(2000);
        EXPECT_FALSE(copy.released()) << "a picture not captured was emptied from the clipboard";
        EXPECT_EQ(entries(dir.path()), QStringList({QStringLiteral(".captorix-append"),
                                                    QStringLiteral("CPTX3162.ini")}));
        EXPECT_EQ(settings->bitmapCounter, QString()) << "a picture not captured used a number";
    } else {
        ASSERT_TRUE(copy.waitReleased(120000)) << "the saved picture was not emptied";
        EXPECT_EQ(entries(dir.path()),
                  QStringList({QStringLiteral(".captorix-append"), QStringLiteral("CPTX3162.ini"),
                               QStringLiteral("screen1.BMP")}));
        c.check(bitmap(1));
        QFile::remove(bitmap(1));
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
    // The next picture takes the next number: 1 after a picture not captured, 2 after one
    // saved.
    const QImage next = sample(30, 20);
    ASSERT_TRUE(copiedPicture(next));
    EXPECT_TRUE(bitmapFile(bitmap(c.outcome == Outcome::Refused ? 1 : 2)) == next);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(HostileInput, HostileClipboardPicture, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

class HostileClipboardText : public MainWindowOnX11 {};

TEST_F(HostileClipboardText, A300MegabyteTextArrivesWhole) {
    QByteArray text(300 << 20, Qt::Uninitialized);
    std::mt19937_64 random(GTEST_FLAG_GET(random_seed));
    for (qsizetype i = 0; i + 8 <= text.size(); i += 8) {
        const quint64 r = random();
        std::memcpy(text.data() + i, &r, 8);
    }
    QCryptographicHash expected(QCryptographicHash::Sha256);
    expected.addData(text);
    expected.addData(QByteArrayView("\r\n"));
    ASSERT_TRUE(copied(text, {}, 120000)) << "the program never took it off the clipboard";
    text = QByteArray();
    EXPECT_EQ(fileSize(textFile()), (300 << 20) + 2);
    QFile f(textFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QCryptographicHash written(QCryptographicHash::Sha256);
    written.addData(&f);
    EXPECT_TRUE(written.result() == expected.result()) << "the file differs from the text";
    EXPECT_TRUE(boxes.shown.isEmpty());

    ASSERT_TRUE(copied("and the next one"));
    EXPECT_EQ(fileSize(textFile()), (300 << 20) + 2 + 18);
}

} // namespace
