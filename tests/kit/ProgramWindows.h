#pragma once

#include <QList>
#include <QStringList>

#include <cstdint>

// The windows another program shows on the display, as an outside observer sees and uses
// them: its viewable top-level windows, found by their _NET_WM_PID.

// The titles of the windows process `pid` shows, for telling from outside that a program has
// put up a window or a question. `display` empty: this process's own.
QStringList shownWindowTitles(std::int64_t pid, const QString& display = {});

// Keys pressed in the program's window, as a person at the keyboard would: the window gets
// the input focus, then each key is pressed and released. For choosing what the window offers
// when there is no other way from outside. Keys are X keysyms: 0xff09 Tab, 0xff54 Down, 0x20
// space. False when the program shows no window.
bool pressKeys(std::int64_t pid, const QList<std::uint32_t>& keysyms);

// "Save to a file" chosen in the captorix executable's window, as a person would choose it:
// the option is not kept in the settings, and there is no other way from outside. Waits for
// the window (a busy machine may take a while to show it), then presses Tab, from the
// Minimize button to the bitmap options, and Down, to "Save to a file". False when the window
// never came.
bool chooseSaveToAFile(std::int64_t pid);
