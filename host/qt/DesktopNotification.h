#pragma once

#include <QString>

namespace host {

// A notification shown by the desktop (org.freedesktop.Notifications on the session bus),
// for what a user who started the program from the menu would otherwise never see.
struct DesktopNotification {
    QString appName;
    QString iconName; // a name from the icon theme
    QString summary;
    QString body;
    int shownMs = 0; // how long the desktop shows it
};

// Sends it and waits for the notification service's answer for at most `waitMs`: a session
// with no bus, a bus with no notification service or one that never answers costs the caller
// no more than that. Whether the service took it. For a start that cannot go on: only before
// the application object, while the process runs no other thread.
bool notifyDesktop(const DesktopNotification& notification, int waitMs = 1500);

} // namespace host
