#include "host/qt/DesktopNotification.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QStringList>
#include <QVariantMap>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace host {
namespace {

// Sends the notification over a session bus connection of this process and waits for the
// answer; whether the service took it.
bool sendAndWait(const DesktopNotification& notification, int waitMs) {
    // The bus library wants an application object for its thread.
    static int argc = 1;
    static char name[] = "captorix";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    notify << notification.appName << uint(0) << notification.iconName << notification.summary
           << notification.body << QStringList() << QVariantMap() << notification.shownMs;
    return bus.call(notify, QDBus::Block, waitMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool notifyDesktop(const DesktopNotification& notification, int waitMs) {
    // The bus library's connection waits for a bus that takes it and then says nothing, with
    // no time limit of its own: the exchange runs in a child process, which is given up on
    // (and ended) once the time is up.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(sendAndWait(notification, waitMs) ? 0 : 1);
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR)
            return false;
        if (deadline.hasExpired()) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        ::usleep(10000);
    }
}

} // namespace host
