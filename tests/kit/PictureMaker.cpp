#include "tests/kit/PictureMaker.h"

#include <QBuffer>

QByteArray encoded(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QRgb band(quint32 x, quint32 y) {
    return ((x / 1000 + y / 1000) & 1) ? qRgb(200, 40, 10) : qRgb(10, 90, 220);
}

QByteArray largePng(quint32 width, quint32 height, PngMaker::ColourType type) {
    const int channels = type == PngMaker::Rgb ? 3 : 4;
    return PngMaker::make(
        width, height, 8, type,
        [&](quint32 y) {
            QByteArray row(qsizetype(width) * channels, char(0xff));
            for (quint32 x = 0; x < width; ++x) {
                const QRgb c = band(x, y);
                row[channels * x] = char(qRed(c));
                row[channels * x + 1] = char(qGreen(c));
                row[channels * x + 2] = char(qBlue(c));
            }
            return row;
        },
        height);
}
