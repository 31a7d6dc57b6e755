#pragma once

#include "host/PictureFiles.h"

namespace host {

class Files;

// Encodes pictures as 24-bit Windows bitmaps and writes them through the file service.
class BmpPictureFiles final : public PictureFiles {
public:
    explicit BmpPictureFiles(Files& files) : m_files(files) {}
    void saveBitmap(const QImage& picture, const QString& path) override;

    // The picture as the bytes of a .BMP file.
    static QByteArray encode(const QImage& picture);

private:
    Files& m_files;
};

} // namespace host
