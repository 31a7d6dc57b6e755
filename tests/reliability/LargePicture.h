#pragma once

// A picture far larger than a test would hold (its PNG, which compresses to almost nothing,
// made row by row by the kit's largePng), and the .BMP file the program makes of it, checked
// from the file without holding the picture.
#include "tests/kit/PictureMaker.h"
#include "tests/reliability/Reliability.h"

#include <QFile>
#include <QRgb>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

namespace reliability {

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

} // namespace reliability
