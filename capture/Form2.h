#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

// The print window: borderless and maximised, it shows the bitmap being printed at its
// top-left corner on the window background, and its image is what goes to the printer.
// Created hidden when first needed, kept until the program ends.
class Form2 final : public QWidget {
    Q_OBJECT

public:
    Form2();

    // The picture holder at (0, 0), sized to its picture.
    QLabel* Picture1 = nullptr;
    // The watchdog: switches polling back on after a print run that was cut short.
    QTimer Timer1;

    void showPicture(const QImage& picture);
};
