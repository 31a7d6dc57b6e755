#pragma once

#include <QPlainTextEdit>

class QLabel;

// A status box of the main window: a multi-line text box that the program writes and the
// user may type into, under a heading that also names it for assistive technology. A long
// path breaks after a folder separator; one name longer than a line breaks where it must.
//
// Its frame is a plain line of its own colour, and the text area keeps a pixel clear of it
// on every side: the style's shaded frame is white on the white window, and at fractional
// scales (1.25, 1.5, 1.75) the text area rounded outwards would paint over a frame that it
// touches.
class StatusBox final : public QPlainTextEdit {
public:
    StatusBox(QWidget* parent, QLabel* heading);

    // Shows `text`; a box that shows it already is left as it is. Laying out the text anew
    // is most of what a small capture costs the window, and the same file is named after
    // every capture.
    void showText(const QString& text);

    static inline const QColor kFrameColour{128, 128, 128};
};
