#pragma once

#include <QStringList>

#include <sys/types.h>

// The titles of the top-level windows that process `pid` shows on the display, as an
// outside observer sees them: viewable windows whose _NET_WM_PID names the process. For
// telling from outside that a program has put up a window or a question. `display` empty:
// the test's own.
QStringList shownWindowTitles(pid_t pid, const QString& display = {});
