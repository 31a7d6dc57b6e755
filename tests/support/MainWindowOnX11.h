#pragma once

// The real main window on the real X11 clipboard with real files in a temporary program
// folder; only the questions and dialogs are scripted (and the printer, unless a test
// brings one). Copies are made like another program's.
#include "app/startfrm.h"
#include "core/Settings.h"
#include "host/x11/X11Clipboard.h"
#include "tests/kit/PictureMaker.h"
#include "tests/kit/Xclip.h"
#include "tests/support/ScriptedHost.h"

#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

class MainWindowOnX11 : public ::testing::Test {
protected:
    explicit MainWindowOnX11(host::WindowPrinter* printer = nullptr)
        : scripted(clipboard.get(), printer) {}

    std::unique_ptr<host::X11Clipboard> clipboard = host::X11Clipboard::connect();
    ScriptedHost scripted;
    TempDir& dir = scripted.dir;
    host::FakeFileDialog& dialogs = scripted.dialogs;
    host::FakeMessageBox& boxes = scripted.boxes;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<startfrm> window;

    void SetUp() override {
        ASSERT_TRUE(clipboard) << "no X display";
        // As in the program: beside real owners, a text may still be arriving as it is taken.
        scripted.program.asideOnAThread = true;
        settings = std::make_unique<Settings>(scripted.files);
        window = std::make_unique<startfrm>(scripted.host, *settings);
        ASSERT_TRUE(window->startfrm_Load());
    }

    void saveBitmaps() { window->Option2->setChecked(true); }

    QString textFile() const { return dir.file(QStringLiteral("screen.TXT")); }
    QString bitmap(int n) const { return dir.file(QStringLiteral("screen%1.BMP").arg(n)); }
};

// Copies like another program; whether the program took it off the clipboard in time.
inline bool copied(const QByteArray& data, const QString& target = {}, int timeoutMs = 15000) {
    XclipCopy xclip(data, target);
    return xclip.waitReleased(timeoutMs);
}
inline bool copiedPicture(const QImage& image, int timeoutMs = 15000) {
    return copied(encoded(image), QStringLiteral("image/png"), timeoutMs);
}
