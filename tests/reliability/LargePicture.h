#pragma once

// A picture far larger than a test would hold, made and checked row by row: its PNG, which
// compresses to almost nothing, and the .BMP file the program makes of it, read from the file
// without holding the picture.
#include "tests/kit/PictureMaker.h"
#include "tests/reliability/Reliability.h"

#include <QFile>
#include <QRgb>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

namespace reliability {

// The colour of the large picture at (x, y): bands that compress to almost nothing.
inline QRgb band(quint32 x, quint32 y) {
    return ((x / 1000 + y / 1000) & 1) ? qRgb(200, 40, 10) : qRgb(10, 90, 220);
}

inline QByteArray bandRow(quint32 width, quint32 y) {
    QByteArray row(qsizetype(width) * 3, Qt::Uninitialized);
    for (quint32 x = 0; x < width; ++x) {
        const QRgb c = band(x, y);
        row[3 * x] = char(qRed(c));
        row[3 * x + 1] = char(qGreen(c));
        row[3 * x + 2] = char(qBlue(c));
    }
    return row;
}

// Reads a 24-bit .BMP file's header and some of its pixels straight from the file, without
// holding the picture: `expected` gives the colour each pixel must have.
inline void expectLargeBitmap(const QString& path, int width, int height,
                              const std::function<QRgb(quint32, quint32)>& expected) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray header = f.read(54);
    ASSERT_EQ(header.size(), 54);
    auto le32 = [&](int at) {
        return qint32(quint8(header[at]) | quint8(header[at + 1]) << 8 |
                      quint8(header[at + 2]) << 16 | quint32(quint8(header[at + 3])) << 24);
    };
    ASSERT_EQ(header.left(2), QByteArray("BM"));
    EXPECT_EQ(le32(18), width);
    EXPECT_EQ(std::abs(le32(22)), height);
    EXPECT_EQ(quint8(header[28]), 24);
    const qint64 stride = (qint64(width) * 3 + 3) & ~3;
    const qint64 offset = le32(10);
    EXPECT_EQ(f.size(), offset + stride * height);
    const bool bottomUp = le32(22) > 0;
    std::mt19937_64 random(5);
    for (int i = 0; i < 2000; ++i) {
        const quint32 x = random() % width, y = random() % height;
        const qint64 row = bottomUp ? height - 1 - y : y;
        ASSERT_TRUE(f.seek(offset + row * stride + qint64(x) * 3));
        const QByteArray bgr = f.read(3);
        const QRgb seen = qRgb(quint8(bgr[2]), quint8(bgr[1]), quint8(bgr[0]));
        ASSERT_EQ(seen, expected(x, y)) << "at " << x << ", " << y;
    }
}

// The large picture as a PNG of 8-bit channels, opaque RGB or RGBA (all opaque).
inline QByteArray largePng(quint32 width, quint32 height, PngMaker::ColourType type) {
    return PngMaker::make(
        width, height, 8, type,
        [&](quint32 y) {
            const QByteArray rgb = bandRow(width, y);
            if (type == PngMaker::Rgb)
                return rgb;
            QByteArray rgba(qsizetype(width) * 4, char(0xff));
            for (quint32 x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    rgba[4 * x + c] = rgb[3 * x + c];
            return rgba;
        },
        height);
}

} // namespace reliability
