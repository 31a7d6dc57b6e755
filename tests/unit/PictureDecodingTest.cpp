// Pictures as clipboard owners offer them, decoded as the capture saves and prints them.
#include "host/x11/PictureDecoding.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// A 24-bit bitmap of `image` stored top row first (a negative height), as some programs
// write them.
QByteArray topDownBmp(const QImage& image) {
    const int w = image.width(), h = image.height();
    const int stride = (w * 3 + 3) / 4 * 4;
    QByteArray pixels;
    for (int y = 0; y < h; ++y) {
        QByteArray row;
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            row += char(qBlue(c));
            row += char(qGreen(c));
            row += char(qRed(c));
        }
        row.resize(stride, '\0');
        pixels += row;
    }
    QByteArray out("BM");
    const auto put32 = [&out](qint32 v) {
        const qint32 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), 4);
    };
    const auto put16 = [&out](qint16 v) {
        const qint16 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), 2);
    };
    put32(14 + 40 + qint32(pixels.size()));
    put32(0);
    put32(54);
    put32(40);
    put32(w);
    put32(-h);
    put16(1);
    put16(24);
    put32(0);
    put32(qint32(pixels.size()));
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    return out + pixels;
}

QImage stripes(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x + y) * 11 % 256));
    return image;
}

TEST(PictureDecoding, ABitmapStoredTopRowFirstIsThePictureTheRightWayUp) {
    const QImage picture = stripes(7, 5);
    const QImage decoded = host::decodePicture(topDownBmp(picture), "bmp");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), picture);
}

// What a viewer shows of a picture with transparency: the picture over white.
TEST(PictureDecoding, APictureWithTransparencyComesCompositedOnWhite) {
    QImage ramp(256, 2, QImage::Format_ARGB32);
    for (int x = 0; x < 256; ++x) {
        ramp.setPixel(x, 0, qRgba(0, 0, 0, x));       // black, from clear to opaque
        ramp.setPixel(x, 1, qRgba(200, 40, 10, 255)); // opaque
    }
    const QImage decoded = host::decodePicture(encoded(ramp, "png"), "png");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_FALSE(decoded.hasAlphaChannel());
    for (int x : {0, 64, 128, 255}) {
        const int expected = 255 - x;
        EXPECT_NEAR(qRed(decoded.pixel(x, 0)), expected, 1) << x;
        EXPECT_NEAR(qGreen(decoded.pixel(x, 0)), expected, 1) << x;
        EXPECT_NEAR(qBlue(decoded.pixel(x, 0)), expected, 1) << x;
    }
    EXPECT_EQ(decoded.pixel(10, 1), qRgb(200, 40, 10));
}

// Only memory limits a picture: a long thin one far past any side is taken.
TEST(PictureDecoding, ALongPictureIsTakenWhateverItsSides) {
    const QImage picture = stripes(40000, 2);
    const QImage decoded = host::decodePicture(encoded(picture, "png"), "png");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), picture);
}

} // namespace
