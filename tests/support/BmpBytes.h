#pragma once

#include "host/BmpPictureFiles.h"
#include "host/ContentSink.h"

#include <QByteArray>
#include <QImage>

// The bytes of the .BMP file the program writes for a picture, collected in memory.
inline QByteArray bmpBytes(const QImage& picture) {
    class Collected final : public host::ContentSink {
    public:
        void append(QByteArrayView bytes) override { content.append(bytes); }
        QByteArray content;
    } collected;
    // 54 bytes of headers, then rows of 3 bytes a pixel padded to a multiple of 4.
    if (!picture.isNull())
        collected.content.reserve(54 +
                                  qsizetype((picture.width() * 3 + 3) / 4 * 4) * picture.height());
    host::BmpPictureFiles::encode(picture, collected);
    return collected.content;
}
