#include "info/ApplicationIcon.h"

#include <QPainter>

namespace application_icon {
namespace {

// The standard 16-colour set, the ones this icon uses.
const QColor black(0, 0, 0);
const QColor navy(0, 0, 128);
const QColor teal(0, 128, 128);
const QColor grey(128, 128, 128);
const QColor silver(192, 192, 192);
const QColor red(255, 0, 0);
const QColor yellow(255, 255, 0);
const QColor white(255, 255, 255);

void box(QPainter& p, int x, int y, int w, int h, const QColor& fill, const QColor& edge) {
    p.fillRect(x, y, w, h, edge);
    p.fillRect(x + 1, y + 1, w - 2, h - 2, fill);
}

} // namespace

QPixmap pixmap() {
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);

    // The screen: a silver cabinet, a teal picture, a stand.
    box(p, 1, 2, 26, 20, silver, black);
    box(p, 3, 4, 22, 15, teal, navy);
    p.fillRect(11, 22, 6, 2, grey);
    box(p, 7, 24, 14, 3, silver, black);
    p.fillRect(23, 20, 2, 1, yellow); // the power light

    // Windows on the screen, the front one captured.
    p.fillRect(5, 6, 9, 6, navy);
    p.fillRect(5, 6, 9, 1, white);
    box(p, 10, 9, 12, 8, white, navy);
    p.fillRect(11, 10, 10, 2, navy);

    // The red corners of the captured frame.
    auto corner = [&](int x, int y, int dx, int dy) {
        p.fillRect(dx > 0 ? x : x - 3, y, 4, 1, red);
        p.fillRect(x, dy > 0 ? y : y - 3, 1, 4, red);
    };
    corner(8, 7, 1, 1);
    corner(23, 7, -1, 1);
    corner(8, 18, 1, -1);
    corner(23, 18, -1, -1);

    // The page it goes to, with a folded corner and lines of text.
    const QPoint sheet[] = {{20, 16}, {27, 16}, {31, 20}, {31, 31}, {20, 31}};
    p.setPen(black);
    p.setBrush(white);
    p.drawPolygon(sheet, 5);
    p.setPen(Qt::NoPen);
    p.fillRect(27, 17, 1, 4, grey);
    p.fillRect(27, 20, 4, 1, grey);
    for (int y = 23; y <= 29; y += 2)
        p.fillRect(22, y, y == 29 ? 5 : 8, 1, navy);
    p.end();
    return QPixmap::fromImage(image);
}

QIcon icon() {
    return QIcon(pixmap());
}

} // namespace application_icon
