#include "capture/Form2.h"

#include <QHideEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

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
    Picture1->setBackgroundRole(QPalette::Window);
    Picture1->move(0, 0);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(10000);
}

void Form2::showPicture(const QImage& picture) {
    Picture1->setPixmap(QPixmap::fromImage(picture));
    Picture1->resize(picture.size());
    Picture1->move(0, 0);
}

void Form2::showCoveringScreen() {
    // The window's image is printed straight after it is shown: its size cannot wait for
    // a window manager to act on "maximised" (and without one it never would).
    if (const QScreen* shownOn = screen())
        setGeometry(shownOn->geometry());
    showMaximized();
}

void Form2::hideEvent(QHideEvent* event) {
    if (!event->spontaneous())
        Picture1->clear();
    QWidget::hideEvent(event);
}
