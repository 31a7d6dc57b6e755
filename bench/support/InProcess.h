#pragma once

#include "app/startfrm.h"
#include "core/Settings.h"
#include "host/qt/QtHost.h"

// The program's own parts in this process, as main() wires them: the Qt host (X11 clipboard,
// POSIX files, BMP writer, Qt dialogs), the settings and the main window, started up. Needs
// a QApplication on the xcb platform, and the process running from a folder of its own
// (prepare()), where the settings file and the captures land.
class InProcessProgram final {
public:
    // What a driver does first, before its QApplication: runs from a copy of itself in a
    // folder of its own, and sees that Qt can open the display. False, with the reason on
    // standard error, when it cannot.
    static bool prepare(char** argv);

    InProcessProgram();

    // The start-up sequence; false when the program would not start. From then on ticks run
    // only by hand, so that a driver times the tick alone: the watcher is told of no new owner
    // and the poll timer is kept paused.
    bool start();
    // One poll of the clipboard, as the poll timer runs it.
    void tick();
    // From now on as the executable runs: the poll timer on, and each copy taken the moment
    // the clipboard has read it, while the event loop runs.
    void runAsTheExecutable();

    startfrm& window() { return m_window; }
    Settings& settings() { return m_settings; }
    host::Host& services() { return m_services; }

private:
    host::QtHost m_desktop;
    host::Host m_services;
    Settings m_settings;
    startfrm m_window;
};
