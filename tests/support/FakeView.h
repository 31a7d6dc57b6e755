#pragma once

#include "capture/CaptureView.h"

#include <QStringList>

// The main window as the capture engine sees it, recorded.
struct FakeView final : CaptureView {
    OutputOption option = OutputOption::PrintToPrinter;
    QString text3, text5;
    QStringList notPrinted; // the reasons, in order
    QImage shownPicture;
    int restores = 0;
    int repaints = 0;

    OutputOption outputOption() const override { return option; }
    void showAppendedTextFile(const QString& path) override { text3 = path; }
    void showSavedImageFile(const QString& path) override { text5 = path; }
    void showNotPrinted(const QString& why) override { notPrinted.push_back(why); }
    void restoreWindow() override { ++restores; }
    void setPicture(const QImage& picture) override { shownPicture = picture; }
    QImage picture() const override { return shownPicture; }
    void repaintWindow() override { ++repaints; }
};
