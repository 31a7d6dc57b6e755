#pragma once

// What save_loop saves, known to the test that kills it.
#include <QImage>
#include <QString>
#include <QStringList>

namespace save_loop {

// Two pairs of settings: the defaults, and long values that have to be quoted.
inline QStringList settingsPair(const QString& folder, int which) {
    if (which == 0)
        return {folder + QStringLiteral("/screen"), folder + QStringLiteral("/screen.TXT")};
    return {folder + QStringLiteral("/ a, \"quoted\" folder/") + QString(4000, QLatin1Char('b')) +
                QStringLiteral("/shot"),
            folder + QStringLiteral("/notes, ") + QString(6000, QLatin1Char('t')) +
                QStringLiteral(".txt")};
}

// Two pictures of different sizes, each a few megabytes as a .BMP file.
inline QImage picture(int which) {
    const int width = which == 0 ? 1400 : 1100, height = which == 0 ? 900 : 1300;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 7 + which * 90) & 0xff, (y * 3) & 0xff, (x ^ y) & 0xff);
    }
    return image;
}

} // namespace save_loop
