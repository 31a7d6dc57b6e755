#include "host/BmpPictureFiles.h"

#include "host/Files.h"
#include "host/HostError.h"

#include <QBuffer>
#include <QImageWriter>

namespace host {

QByteArray BmpPictureFiles::encode(const QImage& picture) {
    if (picture.isNull())
        throw HostError(ErrorNumber::BadPicture);
    // Opaque 24-bit colour: what every reader of .BMP files understands.
    const QImage rgb = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    bytes.reserve(54 + static_cast<qsizetype>(((rgb.width() * 3 + 3) & ~3)) * rgb.height());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(rgb))
        throw HostError(ErrorNumber::BadPicture);
    return bytes;
}

void BmpPictureFiles::saveBitmap(const QImage& picture, const QString& path) {
    m_files.replace(path, encode(picture));
}

} // namespace host
