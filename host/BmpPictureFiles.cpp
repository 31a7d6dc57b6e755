#include "host/BmpPictureFiles.h"

#include "host/ContentSink.h"
#include "host/Files.h"
#include "host/HostError.h"

#include <QtEndian>

#include <algorithm>
#include <new>

namespace host {
namespace {

constexpr int kHeaderBytes = 14 + 40;
// Rows are converted and handed on in bands of at most this many pixels: few enough that Qt
// converts a band on this thread, without starting threads of its own.
constexpr qint64 kBandPixels = 120000;

void put16(char*& at, quint16 value) {
    qToLittleEndian(value, at);
    at += 2;
}
void put32(char*& at, quint32 value) {
    qToLittleEndian(value, at);
    at += 4;
}

// The file header and the BITMAPINFOHEADER of a bottom-up, uncompressed 24-bit bitmap.
QByteArray header(const QImage& picture, qint64 stride) {
    QByteArray bytes(kHeaderBytes, '\0');
    char* at = bytes.data();
    const auto imageBytes = quint32(stride * picture.height());
    *at++ = 'B';
    *at++ = 'M';
    put32(at, kHeaderBytes + imageBytes);
    put32(at, 0); // reserved
    put32(at, kHeaderBytes);
    put32(at, 40);
    put32(at, quint32(picture.width()));
    put32(at, quint32(picture.height()));
    put16(at, 1);  // planes
    put16(at, 24); // bits a pixel
    put32(at, 0);  // no compression
    put32(at, imageBytes);
    put32(at, quint32(picture.dotsPerMeterX()));
    put32(at, quint32(picture.dotsPerMeterY()));
    put32(at, 0); // colours used
    put32(at, 0); // colours important
    return bytes;
}

// Pictures whose pixels are read where they lie: 32-bit, the colour in the low three bytes
// (the alpha of a picture that is not premultiplied is simply dropped).
bool readInPlace(const QImage& picture) {
    return picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
}

// Rows first to first + count - 1 of the picture as 32-bit pixels, the colour in the low three
// bytes. A picture in that form already is read where it lies; any other form has just these
// rows converted.
QImage band(const QImage& picture, int first, int count) {
    if (readInPlace(picture))
        return picture;
    QImage rows(picture.constScanLine(first), picture.width(), count, picture.bytesPerLine(),
                picture.format());
    if (picture.colorCount() > 0)
        rows.setColorTable(picture.colorTable());
    QImage converted = rows.convertToFormat(QImage::Format_RGB32);
    if (converted.isNull())
        throw std::bad_alloc();
    return converted;
}

// A row of the file: three bytes a pixel, padded to whole 32-bit words.
qint64 rowBytes(int width) {
    return (qint64(width) * 3 + 3) & ~qint64(3);
}

} // namespace

void BmpPictureFiles::encode(const QImage& picture, ContentSink& sink) {
    if (picture.isNull())
        throw HostError(ErrorNumber::BadPicture);
    const int width = picture.width();
    const int height = picture.height();
    // The padding at the end of each row stays zero.
    const qint64 stride = rowBytes(width);
    sink.append(header(picture, stride));

    const int bandRows = int(std::clamp<qint64>(kBandPixels / width, 1, height));
    QByteArray out(qsizetype(stride * bandRows), '\0');
    const bool whole = readInPlace(picture);
    // Bottom row first.
    for (int end = height; end > 0; end -= bandRows) {
        const int first = std::max(0, end - bandRows);
        const int count = end - first;
        const QImage rows = band(picture, first, count);
        const int offset = whole ? first : 0;
        for (int i = 0; i < count; ++i) {
            const int y = end - 1 - i;
            const auto* in = reinterpret_cast<const QRgb*>(rows.constScanLine(y - first + offset));
            auto* to = reinterpret_cast<uchar*>(out.data() + qsizetype(i * stride));
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = in[x];
                to[0] = uchar(qBlue(pixel));
                to[1] = uchar(qGreen(pixel));
                to[2] = uchar(qRed(pixel));
                to += 3;
            }
        }
        sink.append(QByteArrayView(out.constData(), qsizetype(stride * count)));
    }
}

void BmpPictureFiles::saveBitmap(const QImage& picture, const QString& path) {
    m_files.replaceWith(
        path, [&picture](ContentSink& sink) { encode(picture, sink); }, NewFileAccess::OwnerOnly);
}

} // namespace host
