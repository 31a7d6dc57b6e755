#include "bench/support/Pictures.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace bench {
namespace {

constexpr int kGlyphWidth = 6, kGlyphHeight = 9, kAdvance = 7, kLineHeight = 16;

// 96 glyphs, each a 6x9 pattern of set pixels (about a third of them), as text is at a glance.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;
const std::array<Glyph, 96>& glyphs() {
    static const std::array<Glyph, 96> set = [] {
        std::array<Glyph, 96> g{};
        QRandomGenerator random(96);
        for (Glyph& glyph : g)
            for (std::uint8_t& row : glyph) {
                row = 0;
                for (int x = 0; x < kGlyphWidth; ++x)
                    if (random.bounded(3u) == 0)
                        row |= std::uint8_t(1u << x);
            }
        return g;
    }();
    return set;
}

void drawGlyph(QImage& image, int left, int top, const Glyph& glyph, QRgb ink) {
    for (int y = 0; y < kGlyphHeight; ++y) {
        if (top + y < 0 || top + y >= image.height())
            continue;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(top + y));
        for (int x = 0; x < kGlyphWidth; ++x)
            if ((glyph[std::size_t(y)] >> x) & 1u && left + x >= 0 && left + x < image.width())
                line[left + x] = ink;
    }
}

// Lines of words in a rectangle, left-aligned, of random lengths.
void drawText(QImage& image, const QRect& area, QRgb ink, QRandomGenerator& random) {
    for (int top = area.top() + 4; top + kGlyphHeight <= area.bottom(); top += kLineHeight) {
        const int end = area.left() + int(random.bounded(quint32(std::max(1, area.width()))));
        int x = area.left() + 4;
        while (x + kAdvance <= end) {
            const int word = 2 + int(random.bounded(9u));
            for (int i = 0; i < word && x + kAdvance <= end; ++i, x += kAdvance)
                drawGlyph(image, x, top, glyphs()[random.bounded(96u)], ink);
            x += kAdvance; // the space between words
        }
    }
}

} // namespace

QImage noisePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(3840);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const quint32 noise = random.generate();
            auto channel = [&](int base, int shift) {
                return std::clamp(base + int((noise >> shift) & 0x7f) - 64 + 16, 0, 255);
            };
            line[x] = qRgb(channel(x * 255 / width, 0), channel(y * 255 / height, 8),
                           channel((x + y) * 127 / (width + height) + 64, 16));
        }
    }
    return image;
}

QImage screenshotPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0x2e, 0x4a, 0x6b)); // the desktop
    QRandomGenerator random(2160);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    const int windows = std::max(1, width * height / 900000);
    for (int w = 0; w < windows; ++w) {
        const int ww =
            std::max(8, int(random.bounded(quint32(std::max(1, width / 2)))) + width / 4);
        const int wh =
            std::max(8, int(random.bounded(quint32(std::max(1, height / 2)))) + height / 4);
        const QRect frame(int(random.bounded(quint32(std::max(1, width - ww / 2)))),
                          int(random.bounded(quint32(std::max(1, height - wh / 2)))), ww, wh);
        const int bar = std::min(28, frame.height() / 4);
        painter.fillRect(frame, QColor(0xd6, 0xd6, 0xd6));
        painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), bar),
                         QColor::fromHsv(int(random.bounded(360u)), 120, 170));
        const QRect body = frame.adjusted(4, bar + 4, -4, -(bar + 8));
        painter.fillRect(body, Qt::white);
        // A side panel and a row of buttons, flat.
        const QRect panel(body.left(), body.top(), body.width() / 5, body.height());
        painter.fillRect(panel, QColor(0xee, 0xf1, 0xf5));
        for (int b = 0; b < 4; ++b)
            painter.fillRect(QRect(frame.right() - (b + 1) * 90, frame.bottom() - bar, 80, bar - 4),
                             QColor(0xc0, 0xc8, 0xd8));
        painter.end();
        drawText(image, QRect(frame.left() + 8, frame.top() + 6, frame.width() / 3, bar - 8),
                 qRgb(255, 255, 255), random);
        drawText(image, panel, qRgb(0x44, 0x44, 0x44), random);
        drawText(image, body.adjusted(panel.width() + 8, 0, 0, 0), qRgb(0x20, 0x20, 0x20), random);
        painter.begin(&image);
        painter.setPen(Qt::NoPen);
    }
    return image;
}

} // namespace bench
