#include "host/x11/PictureDecoding.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>
#include <new>

namespace host {
namespace {

// The most memory a decoded picture may take: a 16,000 x 16,000 screenshot at 32 bits a
// pixel (1,000 MB) fits, a header that claims more is refused before any pixel is allocated.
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

// A picture with transparency as a viewer shows it: on white. The pixels are changed where
// they are, so that a large one needs no second copy (but for one that must change its format
// first); a null image when memory runs out.
void compositeOnWhite(QImage& image) {
    image.convertTo(QImage::Format_ARGB32);
    if (image.isNull())
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            const auto over = [a](int c) {
                return (c * a + 255 * (255 - a) + 127) / 255;
            };
            line[x] = qRgb(over(qRed(line[x])), over(qGreen(line[x])), over(qBlue(line[x])));
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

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
    QSize size = reader.size();
    // A bitmap stored top row first says so with a negative height.
    if (stopsSilently && size.height() < 0)
        size.setHeight(-size.height());
    if (!size.isValid() || size.isEmpty())
        return {};
    QImage image;
    try {
        if (!reader.read(&image) || image.isNull() || (stopsSilently && buffer.ranOut()))
            return {};
        if (image.hasAlphaChannel())
            compositeOnWhite(image);
    } catch (const std::bad_alloc&) {
        return {};
    }
    return image;
}

} // namespace host
