#pragma once

#include <QTimer>
#include <QWidget>

class QImage;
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
    // The watchdog: switches polling back on should a print run hang (one that ends does so
    // itself).
    // 10,000 ms, off until a print run starts.
    QTimer Timer1;

    // Puts the picture into Picture1, which takes its size and stays at the top-left corner.
    void showPicture(const QImage& picture);
    // Shows the window maximised over the whole screen, without waiting for anything.
    void showCoveringScreen();

protected:
    // Hidden, the window lets its copy of the picture go: the main window's picture is the
    // one kept between captures.
    void hideEvent(QHideEvent* event) override;
};
