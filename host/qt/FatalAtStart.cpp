#include "host/qt/FatalAtStart.h"

#include <QString>
#include <QtGlobal>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace host {
namespace {

QtMessageHandler g_before = nullptr;
bool g_installed = false;

void duringTheStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (g_before)
            g_before(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        return;
    }
    std::fprintf(stderr, "captorix: cannot start: %s\n", qPrintable(text));
    std::fflush(nullptr);
    std::_Exit(1);
}

// Qt's xcb platform does not check every answer while it connects: an X server that ends in
// the middle of that leaves it to read a reply that never came, and it crashes. Such a crash,
// with the display gone, ends the start with the reason; any other stays a crash, with its
// core. The display is gone when the server has hung up this process's connection to it, or
// when nobody answers at its local socket, filesystem or abstract (socket and connect only,
// which a signal handler may do).
sockaddr_un g_display{};
bool g_displayKnown = false;
struct sigaction g_segvBefore {
}, g_busBefore{};

bool displayAnswers() {
    for (int abstract = 0; abstract < 2; ++abstract) {
        sockaddr_un address = g_display;
        socklen_t length =
            socklen_t(offsetof(sockaddr_un, sun_path) + std::strlen(g_display.sun_path));
        if (abstract) {
            std::memmove(address.sun_path + 1, address.sun_path, sizeof address.sun_path - 1);
            address.sun_path[0] = '\0';
            length += 1;
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return true;
        const bool answers = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
        ::close(fd);
        if (answers)
            return true;
    }
    return false;
}

// Whether a connection of this process to the display has been hung up by the server: a
// socket whose peer is the display's socket, at end of file or reset. An X server that is
// ending may still take connections at its socket for a moment, but it has closed those it
// had (getpeername, poll and recv are safe in a signal handler).
bool connectionHungUp() {
    const char* path = g_display.sun_path;
    for (int fd = 3; fd < 1024; ++fd) {
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
            peer.sun_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path))
            continue;
        // Filesystem or abstract name of the same path.
        const char* name = peer.sun_path[0] == '\0' ? peer.sun_path + 1 : peer.sun_path;
        const size_t nameLength =
            length - offsetof(sockaddr_un, sun_path) - (peer.sun_path[0] == '\0' ? 1 : 0);
        if (::strnlen(name, nameLength) != std::strlen(path) ||
            std::strncmp(name, path, std::strlen(path)) != 0)
            continue;
#ifdef POLLRDHUP
        constexpr short kHungUp = POLLHUP | POLLRDHUP | POLLERR;
#else
        constexpr short kHungUp = POLLHUP | POLLERR;
#endif
        pollfd ready{fd, short(POLLIN | kHungUp), 0};
        if (::poll(&ready, 1, 0) <= 0)
            continue;
        if (ready.revents & kHungUp)
            return true;
        char byte;
        if (::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
            return true;
    }
    return false;
}

void crashedDuringTheStart(int signal) {
    if (g_displayKnown && (connectionHungUp() || !displayAnswers())) {
        static const char text[] =
            "captorix: cannot start: the X display went away while it was being opened\n";
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, sizeof text - 1);
        ::_exit(1);
    }
    ::sigaction(SIGSEGV, &g_segvBefore, nullptr);
    ::sigaction(SIGBUS, &g_busBefore, nullptr);
    ::raise(signal);
}

// The local socket of the display named by DISPLAY (":N" or "unix:N", screen optional).
void noteTheDisplay() {
    const char* name = std::getenv("DISPLAY");
    g_displayKnown = false;
    if (!name)
        return;
    if (std::strncmp(name, "unix:", 5) == 0)
        name += 4;
    if (name[0] != ':')
        return;
    const int number = std::atoi(name + 1);
    g_display.sun_family = AF_UNIX;
    std::snprintf(g_display.sun_path, sizeof g_display.sun_path, "/tmp/.X11-unix/X%d", number);
    g_displayKnown = true;
}

} // namespace

void endTheStartOnFatalMessages() {
    if (g_installed)
        return;
    g_before = qInstallMessageHandler(duringTheStart);
    noteTheDisplay();
    struct sigaction crash {};
    crash.sa_handler = crashedDuringTheStart;
    sigemptyset(&crash.sa_mask);
    ::sigaction(SIGSEGV, &crash, &g_segvBefore);
    ::sigaction(SIGBUS, &crash, &g_busBefore);
    g_installed = true;
}

void keepFatalMessagesFatal() {
    if (!g_installed)
        return;
    qInstallMessageHandler(g_before);
    ::sigaction(SIGSEGV, &g_segvBefore, nullptr);
    ::sigaction(SIGBUS, &g_busBefore, nullptr);
    g_installed = false;
}

} // namespace host
