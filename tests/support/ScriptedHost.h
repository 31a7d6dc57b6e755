#pragma once

#include "host/BmpPictureFiles.h"
#include "host/Host.h"
#include "host/posix/PosixFiles.h"
#include "tests/fakes/FailingFiles.h"
#include "tests/fakes/FakeClipboard.h"
#include "tests/fakes/FakeFileDialog.h"
#include "tests/fakes/FakeHelpViewer.h"
#include "tests/fakes/FakeMessageBox.h"
#include "tests/fakes/FakePrinter.h"
#include "tests/fakes/FakeProgram.h"
#include "tests/fakes/FakeWindowFrames.h"
#include "tests/support/TempDir.h"

// Real files in a temporary program folder (with failures to inject), scripted dialogs
// and questions, and the fake clipboard, printer and window frames (none, unless scripted)
// unless the test brings real ones.
struct ScriptedHost {
    explicit ScriptedHost(host::Clipboard* realClipboard = nullptr,
                          host::WindowPrinter* realPrinter = nullptr,
                          host::WindowFrames* realFrames = nullptr)
        : host{realClipboard ? *realClipboard : clipboard,
               files,
               pictures,
               dialogs,
               boxes,
               realPrinter ? *realPrinter : printer,
               help,
               program,
               realFrames ? *realFrames : frames} {}

    TempDir dir;
    host::PosixFiles disk;
    host::FailingFiles files{disk};
    host::BmpPictureFiles pictures{files};
    host::FakeClipboard clipboard;
    host::FakeFileDialog dialogs;
    host::FakeMessageBox boxes;
    host::FakePrinter printer;
    host::FakeHelpViewer help;
    host::FakeProgram program{dir.path()};
    host::FakeWindowFrames frames;
    host::Host host;
};
