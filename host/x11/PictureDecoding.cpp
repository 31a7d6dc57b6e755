#include "host/x11/PictureDecoding.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>
#include <new>

namespace host {
namespace {

// The largest picture decoded.
constexpr int kMaxSide = 16384;
constexpr qint64 kMaxPixels = 268435456;
constexpr int kAllocationLimitMb = 1100;

// A buffer that notes when a reader asks for more than is left. The bitmap reader stops at
// the end of the data without a word and hands back a picture whose missing rows were never
// written, holding whatever that memory held before; such a picture is refused, not saved.
// Read unbuffered, so that the reader's own requests arrive as they are.
class EndWatchingBuffer final : public QBuffer {
public:
    bool ranOut() const { return m_ranOut; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = QBuffer::readData(data, maxSize);
        m_ranOut = m_ranOut || n < maxSize;
        return n;
    }

private:
    bool m_ranOut = false;
};

struct Candidate {
    PictureKind kind;
    const char* qtMime; // the MIME type Qt lists its reader under
};

constexpr Candidate kCandidates[] = {
    {{"image/png", "png"}, "image/png"},
    {{"image/bmp", "bmp"}, "image/bmp"},
    {{"image/x-bmp", "bmp"}, "image/bmp"},
    {{"image/x-ms-bmp", "bmp"}, "image/bmp"},
    {{"image/jpeg", "jpeg"}, "image/jpeg"},
    {{"image/gif", "gif"}, "image/gif"},
    {{"image/x-portable-pixmap", "ppm"}, "image/x-portable-pixmap"},
    {{"image/tiff", "tiff"}, "image/tiff"},
    {{"image/webp", "webp"}, "image/webp"},
};

} // namespace

const std::vector<PictureKind>& readablePictureKinds() {
    static const std::vector<PictureKind> kinds = [] {
        const QList<QByteArray> supported = QImageReader::supportedMimeTypes();
        std::vector<PictureKind> list;
        for (const Candidate& c : kCandidates)
            if (supported.contains(QByteArray(c.qtMime)))
                list.push_back(c.kind);
        return list;
    }();
    return kinds;
}

QImage decodePicture(const QByteArray& bytes, const char* format) {
    const bool stopsSilently = std::strcmp(format, "bmp") == 0;
    EndWatchingBuffer buffer;
    buffer.setData(bytes);
    buffer.open(stopsSilently ? QIODevice::ReadOnly | QIODevice::Unbuffered : QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxSide || size.height() > kMaxSide ||
        qint64(size.width()) * size.height() > kMaxPixels)
        return {};
    QImage image;
    try {
        if (!reader.read(&image) || image.isNull() || (stopsSilently && buffer.ranOut()))
            return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    return image;
}

} // namespace host
