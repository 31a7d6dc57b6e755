#pragma once

// A tick of the clipboard watcher with the real text capture, real files and scripted
// dialogs; the bitmap steps are only recorded in the clipboard's log ("save", "print"): the
// save captures (or ends as saveResult says), the print prints a picture (or refuses it as
// printResult says), and the tick empties the clipboard of it as of any capture.
#include "capture/CaptureView.h"
#include "capture/ClipboardWatcher.h"
#include "capture/PollTimer.h"
#include "capture/RememberedText.h"
#include "capture/TextCapture.h"
#include "core/Settings.h"
#include "tests/support/FakeView.h"
#include "tests/support/ScriptedHost.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>

class TickFixture : public ::testing::Test, protected ScriptedHost {
protected:
    Settings settings{files, ProgramPaths::fromReportedFolder(dir.path())};
    FakeView view;
    RememberedText Text1;
    PollTimer Timer1;
    int chooseCalls = 0;
    // The naming dialog: true when a file was chosen in it.
    std::function<bool()> onChoose;
    TickStep saveResult = TickStep::Captured;
    TickStep printResult = TickStep::Captured;

    CaptureHistory history;
    TextCapture text{host, settings, view, Text1, history, Timer1, [this] {
                         ++chooseCalls;
                         return onChoose && onChoose();
                     }};
    ClipboardWatcher watcher{clipboard, view, Timer1, history,
                             ClipboardWatcher::Steps{[this] { return text.run(); },
                                                     [this] {
                                                         clipboard.log << QStringLiteral("save");
                                                         return saveResult;
                                                     },
                                                     [this] {
                                                         clipboard.log << QStringLiteral("print");
                                                         return clipboard.holdsPicture()
                                                                    ? printResult
                                                                    : TickStep::Continue;
                                                     }}};

    void SetUp() override {
        settings.textCaptureFile = dir.file(QStringLiteral("screen.TXT"));
        Timer1.setInterval(200);
        Timer1.start();
        watcher.begin();
    }
    QByteArray captured() const { return TempDir::readAll(settings.textCaptureFile); }
    QImage bitmap() const {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    }
};
