#pragma once

#include <QImage>
#include <QString>

// The output option of the main window: it governs bitmaps only.
enum class OutputOption { PrintToPrinter, SaveToFile, BothPrintAndSave };

inline bool savesBitmaps(OutputOption option) {
    return option != OutputOption::PrintToPrinter;
}
inline bool printsBitmaps(OutputOption option) {
    return option != OutputOption::SaveToFile;
}

// What the capture engine reads and writes on the main window.
class CaptureView {
public:
    virtual ~CaptureView() = default;

    virtual OutputOption outputOption() const = 0;
    // Status box under " Appended Text File Name:".
    virtual void showAppendedTextFile(const QString& path) = 0;
    // Status box under " Saved Image File Name:".
    virtual void showSavedImageFile(const QString& path) = 0;
    // The same box: the picture of this tick was not printed, for the reason given, and
    // stays on the clipboard.
    virtual void showNotPrinted(const QString& why) = 0;
    // Back to the normal state from minimised, before a capture failure question.
    virtual void restoreWindow() = 0;
    // The window's picture: the bitmap last taken from the clipboard.
    virtual void setPicture(const QImage& picture) = 0;
    virtual QImage picture() const = 0;
    // Paint the window now.
    virtual void repaintWindow() = 0;
};
