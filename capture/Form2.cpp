#include "capture/Form2.h"

#include <QLabel>
#include <QPixmap>

Form2::Form2() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral(" "));
    setWindowState(Qt::WindowMaximized);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::NoFrame);
    Picture1->setContentsMargins(0, 0, 0, 0);
    Picture1->move(0, 0);

    Timer1.setInterval(10000);
}

void Form2::showPicture(const QImage& picture) {
    Picture1->setPixmap(QPixmap::fromImage(picture));
    Picture1->resize(picture.size());
    Picture1->move(0, 0);
}
