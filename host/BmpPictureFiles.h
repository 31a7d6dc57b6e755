#pragma once

#include "host/PictureFiles.h"

#include <QByteArray>

namespace host {

class ContentSink;
class Files;

// Encodes pictures as 24-bit Windows bitmaps and writes them through the file service, row
// by row as they are converted: the picture is never copied whole, nor the file held.
class BmpPictureFiles final : public PictureFiles {
public:
    explicit BmpPictureFiles(Files& files) : m_files(files) {}
    // A new file is made for the user alone. Raises std::bad_alloc when there is not memory
    // enough to convert the picture's rows.
    void saveBitmap(const QImage& picture, const QString& path) override;

    // The picture as the bytes of a .BMP file, given to the sink a band of rows at a time.
    // A null picture raises "bad picture", a band that cannot be converted std::bad_alloc.
    static void encode(const QImage& picture, ContentSink& sink);

private:
    Files& m_files;
};

} // namespace host
