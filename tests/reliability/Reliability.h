#pragma once

// What the reliability tests share: run sizes and seeds that the long runs can raise, the
// resident size of a process, pictures and texts made from a seed, and the event loop kept
// running while the program works.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QString>

#include "tests/kit/PictureMaker.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>

namespace reliability {

// A count from the environment (the long runs of tools/soak set them), else `fallback`.
inline int countFromEnvironment(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// The seed of a random run: CAPTORIX_SEED when set (to repeat a run), else a fresh one.
// Printed, so that a failing run can be repeated.
inline std::uint64_t seed(const char* what) {
    bool ok = false;
    const qulonglong given = qEnvironmentVariable("CAPTORIX_SEED").toULongLong(&ok);
    const std::uint64_t value =
        ok ? given : (std::uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
    std::cout << what << ": seed " << value << " (repeat with CAPTORIX_SEED=" << value << ")"
              << std::endl;
    ::testing::Test::RecordProperty("seed", std::to_string(value));
    return value;
}

// Resident size of a process in KiB (VmRSS), or -1 when it cannot be read.
inline long residentKiB(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Resident size of this process once the allocator has handed back what it keeps spare:
// what is left is memory still in use.
inline long liveResidentKiB() {
    ::malloc_trim(0);
    return residentKiB(::getpid());
}

// What this process holds allocated on its heap (in every arena, mapped blocks included)
// in KiB: what it uses, however the allocator has laid it out.
inline long heapInUseKiB() {
    const struct mallinfo2 info = ::mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

// A picture of random pixels: no two differ in one place only, and none compresses away.
inline QImage noise(std::mt19937_64& random, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | static_cast<QRgb>(random() & 0xffffff);
    }
    return image;
}

// The picture a .BMP file holds, as opaque 32-bit pixels (null when it cannot be read).
inline QImage bitmapFile(const QString& path) {
    return QImage(path, "BMP").convertToFormat(QImage::Format_RGB32);
}

// Every entry of a folder, hidden ones included.
inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace reliability
