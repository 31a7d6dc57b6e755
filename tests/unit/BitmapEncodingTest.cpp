// The .BMP bytes written row by row, against the bytes Qt's own bitmap writer gives for the
// same picture made opaque 32-bit first (the way the pictures were always written), for
// pictures of every form a clipboard or a caller can hand over.
#include "host/BmpPictureFiles.h"
#include "host/ContentSink.h"
#include "host/HostError.h"
#include "tests/support/BmpBytes.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QByteArray writtenByQt(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    EXPECT_TRUE(writer.write(picture.convertToFormat(QImage::Format_RGB32)));
    return bytes;
}

// Colours, greys and transparency that differ from pixel to pixel and row to row.
QImage pattern(int width, int height, QImage::Format format) {
    QImage argb(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            argb.setPixel(x, y,
                          qRgba((x * 37 + y) & 0xff, (y * 53) & 0xff, (x * y * 7) & 0xff,
                                (x * 11 + y * 5) & 0xff));
    argb.setDotsPerMeterX(2835);
    argb.setDotsPerMeterY(5000);
    return argb.convertToFormat(format);
}

class Pieces final : public host::ContentSink {
public:
    void append(QByteArrayView bytes) override {
        content.append(bytes);
        largest = std::max(largest, bytes.size());
        ++count;
    }
    QByteArray content;
    qsizetype largest = 0;
    int count = 0;
};

TEST(BitmapEncoding, GivesTheBytesQtWritesForEveryPictureForm) {
    const QImage::Format forms[] = {
        QImage::Format_RGB32,      QImage::Format_ARGB32,   QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGB888,     QImage::Format_BGR888,   QImage::Format_RGB16,
        QImage::Format_RGBX8888,   QImage::Format_RGBA8888, QImage::Format_RGBA64,
        QImage::Format_Grayscale8, QImage::Format_Indexed8, QImage::Format_Mono,
        QImage::Format_MonoLSB,    QImage::Format_Alpha8,   QImage::Format_A2RGB30_Premultiplied,
    };
    struct Size {
        int width, height;
    };
    // Every padding of a row (widths 1 to 4), and rows that fill more than one band.
    const Size sizes[] = {{1, 1}, {2, 3}, {3, 2}, {4, 5}, {7, 1}, {1000, 900}};
    for (const QImage::Format form : forms)
        for (const Size size : sizes) {
            const QImage picture = pattern(size.width, size.height, form);
            ASSERT_FALSE(picture.isNull());
            const QByteArray expected = writtenByQt(picture);
            const QByteArray encoded = bmpBytes(picture);
            EXPECT_TRUE(encoded == expected)
                << "form " << form << ", " << size.width << "x" << size.height << ": "
                << encoded.size() << " bytes, Qt " << expected.size();
        }
}

TEST(BitmapEncoding, HandsTheFileOnInBandsNeverWhole) {
    const QImage picture = pattern(3000, 1200, QImage::Format_ARGB32);
    Pieces pieces;
    host::BmpPictureFiles::encode(picture, pieces);
    EXPECT_TRUE(pieces.content == writtenByQt(picture));
    EXPECT_GT(pieces.count, 8);
    EXPECT_LE(pieces.largest, qsizetype(1) << 20) << "a piece far larger than a band of rows";
}

TEST(BitmapEncoding, RefusesANullPicture) {
    Pieces pieces;
    EXPECT_THROW(host::BmpPictureFiles::encode(QImage(), pieces), host::HostError);
    EXPECT_EQ(pieces.count, 0);
}

} // namespace
