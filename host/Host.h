#pragma once

#include "host/Clipboard.h"
#include "host/FileDialog.h"
#include "host/Files.h"
#include "host/HelpViewer.h"
#include "host/MessageBox.h"
#include "host/PictureFiles.h"
#include "host/Program.h"
#include "host/WindowFrames.h"
#include "host/WindowPrinter.h"

namespace host {

// The services one program run uses, handed to every part at start-up. The services
// are owned elsewhere (by the Qt host in the program, by the test in tests), so a test
// can pair a real service with a scripted one.
struct Host {
    Clipboard& clipboard;
    Files& files;
    PictureFiles& pictures;
    FileDialog& fileDialog;
    MessageBox& messageBox;
    WindowPrinter& printer;
    HelpViewer& help;
    Program& program;
    WindowFrames& frames;
};

} // namespace host
