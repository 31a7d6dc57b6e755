#include "app/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace program_icon {

QImage image(int size) {
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QSvgRenderer drawing(QStringLiteral(":/captorix/captorix.svg"));
    QPainter p(&picture);
    drawing.render(&p, QRectF(0, 0, size, size));
    p.end();
    return picture;
}

QPixmap pixmap(int size, qreal ratio) {
    QPixmap shown = QPixmap::fromImage(image(static_cast<int>(std::lround(size * ratio))));
    shown.setDevicePixelRatio(ratio);
    return shown;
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
