#include "app/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace program_icon {

QImage image(int size) {
    QImage pm(size, size, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);

    // A sheet of paper with a folded corner, lines of captured text on it.
    QPainterPath sheet;
    sheet.moveTo(5, 2);
    sheet.lineTo(20, 2);
    sheet.lineTo(27, 9);
    sheet.lineTo(27, 30);
    sheet.lineTo(5, 30);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0, 0, 128), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setBrush(QColor(192, 192, 192));
    p.drawPolygon(QPolygonF({QPointF(20, 2), QPointF(20, 9), QPointF(27, 9)}));
    p.setPen(QPen(QColor(0, 0, 128), 1.4));
    for (int y = 12; y <= 15; y += 3)
        p.drawLine(QPointF(8, y), QPointF(24, y));

    // A camera lens over the lower half: red ring, dark glass, a highlight.
    p.setPen(QPen(QColor(128, 0, 0), 1.2));
    p.setBrush(QColor(255, 0, 0));
    p.drawEllipse(QPointF(16, 22), 7.5, 7.5);
    p.setBrush(QColor(0, 0, 64));
    p.drawEllipse(QPointF(16, 22), 4.5, 4.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QPointF(14.3, 20.3), 1.4, 1.4);
    p.end();
    return pm;
}

QPixmap pixmap(int size) {
    return QPixmap::fromImage(image(size));
}

QIcon icon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(pixmap(size));
    return icon;
}

QCursor handCursor() {
    constexpr int kSize = 32;
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    // A hand pointing up with its index finger; the finger tip is the hot spot.
    QPainterPath hand;
    hand.moveTo(10, 2.5);
    hand.cubicTo(10, 1, 13, 1, 13, 2.5);
    hand.lineTo(13, 12);
    hand.cubicTo(13, 10.5, 16, 10.5, 16, 12);
    hand.lineTo(16, 13);
    hand.cubicTo(16, 11.5, 19, 11.5, 19, 13);
    hand.lineTo(19, 14);
    hand.cubicTo(19, 12.5, 22, 12.5, 22, 14);
    hand.lineTo(22, 22);
    hand.cubicTo(22, 26, 20, 29, 16, 29);
    hand.lineTo(13, 29);
    hand.cubicTo(10, 29, 8.5, 27, 7, 24.5);
    hand.lineTo(3.5, 18);
    hand.cubicTo(2.8, 16.5, 5, 15.2, 6.3, 16.4);
    hand.lineTo(10, 20);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1.3));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    p.setPen(QPen(Qt::black, 0.9));
    p.drawLine(QPointF(13, 12), QPointF(13, 18));
    p.drawLine(QPointF(16, 13), QPointF(16, 18));
    p.drawLine(QPointF(19, 14), QPointF(19, 18));
    p.end();
    return QCursor(pm, 11, 1);
}

} // namespace program_icon
