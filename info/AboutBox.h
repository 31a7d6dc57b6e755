#pragma once

#include "host/WindowFrames.h"

#include <QLine>
#include <QPoint>
#include <QSize>
#include <QWidget>

class QLabel;
class QPushButton;

// A line of a window design, drawn between two points of its parent's client area; a rule
// meant level (its ends no further apart in height than its width) is drawn level.
class DesignLine final : public QWidget {
public:
    DesignLine(QWidget* parent, QLine line, int width, QColor colour);

    // The end points in the parent's coordinates, and the pen width.
    QLine line() const { return m_line; }
    int lineWidth() const { return m_width; }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLine m_line;
    int m_width;
    QColor m_colour;
};

// The about box: product name, version and the publisher's details. It is modeless and
// stays above other windows; OK closes and unloads it (the widget deletes itself).
class AboutBox final : public QWidget {
    Q_OBJECT

public:
    // The window manager's frames, which the box is centred with.
    explicit AboutBox(host::WindowFrames& frames);

    // Design size of the client area, in twips.
    static constexpr int kWidthTwips = 6930;
    static constexpr int kHeightTwips = 4380;

    // Runs once, before the box is first shown: topmost, centred, texts set.
    void AboutBox_Load();

    QLabel* Pic_ApplicationIcon = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QLabel* Lbl_IconWorks = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Lbl_Version = nullptr;
    QLabel* Lbl_Microsoft = nullptr;
    DesignLine* lin_HorizontalLine1 = nullptr;
    QLabel* Lbl_Info = nullptr;
    QLabel* Lbl_InfoValues = nullptr;

public Q_SLOTS:
    void Cmd_OK_Click();

private:
    host::WindowFrames& m_frames;
};
