#pragma once

// The pictures a test or a benchmark copies, as the bytes a copying program offers: a picture
// encoded whole by Qt, or a PNG made row by row.
#include <QByteArray>
#include <QImage>
#include <QRgb>

#include <zlib.h>

#include <functional>

// The picture in `format` ("PNG", "BMP", "JPEG", ...), as a program that copies it offers it.
QByteArray encoded(const QImage& image, const char* format = "PNG", int quality = -1);

// PNG files made row by row and compressed as they are made, so that a picture far larger
// than a test could hold can be made, or a file whose header promises more than it has.
class PngMaker {
public:
    enum ColourType : quint8 { Rgb = 2, Rgba = 6 };

    // Writes the signature and a header claiming width x height.
    PngMaker(quint32 width, quint32 height, quint8 bitDepth, ColourType colourType) {
        m_png.append("\x89PNG\r\n\x1a\n", 8);
        QByteArray header;
        appendBigEndian(header, width);
        appendBigEndian(header, height);
        header.append(char(bitDepth)).append(char(colourType)).append("\0\0\0", 3);
        chunk("IHDR", header);
        deflateInit(&m_stream, Z_BEST_SPEED);
    }
    ~PngMaker() { deflateEnd(&m_stream); }
    PngMaker(const PngMaker&) = delete;
    PngMaker& operator=(const PngMaker&) = delete;

    // One row of pixel bytes, without the filter byte.
    void addRow(const QByteArray& row) {
        static const char none = 0;
        compress(&none, 1, Z_NO_FLUSH);
        compress(row.constData(), row.size(), Z_NO_FLUSH);
    }
    // The file: the rows given so far (however many the header promised), then the end.
    QByteArray finish() {
        compress(nullptr, 0, Z_FINISH);
        chunk("IDAT", m_data);
        chunk("IEND", {});
        return m_png;
    }

    // A whole picture whose rows come from `row` (called with each row number).
    static QByteArray make(quint32 width, quint32 height, quint8 bitDepth, ColourType colourType,
                           const std::function<QByteArray(quint32)>& row, quint32 rows) {
        PngMaker maker(width, height, bitDepth, colourType);
        for (quint32 y = 0; y < rows; ++y)
            maker.addRow(row(y));
        return maker.finish();
    }

private:
    static void appendBigEndian(QByteArray& out, quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(static_cast<char>((value >> shift) & 0xff));
    }
    void chunk(const char* type, const QByteArray& data) {
        appendBigEndian(m_png, quint32(data.size()));
        const QByteArray typed = QByteArray(type) + data;
        m_png.append(typed);
        appendBigEndian(m_png, quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                                             uInt(typed.size()))));
    }
    void compress(const char* data, qsizetype size, int flush) {
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_stream.avail_in = uInt(size);
        char out[65536];
        do {
            m_stream.next_out = reinterpret_cast<Bytef*>(out);
            m_stream.avail_out = sizeof out;
            deflate(&m_stream, flush);
            m_data.append(out, qsizetype(sizeof out - m_stream.avail_out));
        } while (m_stream.avail_out == 0);
    }

    QByteArray m_png;
    QByteArray m_data;
    z_stream m_stream{};
};

// The colour of the large picture at (x, y): bands 1000 pixels wide, of two colours, that
// compress to almost nothing.
QRgb band(quint32 x, quint32 y);
// The large picture as a PNG of 8-bit channels, opaque RGB or RGBA (all opaque), made row by
// row.
QByteArray largePng(quint32 width, quint32 height, PngMaker::ColourType type);
