#include "host/qt/QtHost.h"

#include "host/BmpPictureFiles.h"
#include "host/posix/PosixFiles.h"
#include "host/qt/EndOnSignals.h"
#include "host/qt/FatalAtStart.h"
#include "host/qt/QtFileDialog.h"
#include "host/qt/QtHelpViewer.h"
#include "host/qt/QtMessageBox.h"
#include "host/qt/QtProgram.h"
#include "host/qt/QtWindowPrinter.h"
#include "host/x11/X11Clipboard.h"
#include "host/x11/X11Display.h"
#include "host/x11/X11WindowFrames.h"

#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

// Why the program cannot start where there is no X11 clipboard to read, however that comes
// about; the same advice every time.
QString noX11(const QString& why) {
    return QStringLiteral("no X display: %1 (start CAPTORIX from a desktop session, on X11 or "
                          "on Wayland through XWayland)")
        .arg(why);
}

// Whether the platform the environment asks Qt for is X11 (its first choice, options aside).
bool asksForX11(const QByteArray& platform) {
    const QByteArray first = platform.split(';').first();
    return first.split(':').first().trimmed() == "xcb";
}

} // namespace

struct QtHost::Services {
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<WindowFrames> frames;
    PosixFiles files;
    BmpPictureFiles pictures{files};
    QtFileDialog fileDialog;
    QtMessageBox messageBox;
    QtProgram program;
    QtWindowPrinter printer;
    QtHelpViewer help;
    EndOnSignals endOnSignals{program};

    explicit Services(const Config& config)
        : messageBox(config.defaultTitle), program(config.lockName), help(config.defaultTitle) {
        program.atEnd([this] { files.letGo(); });
    }
};

QtHost::QtHost(const Config& config) : m_services(std::make_unique<Services>(config)) {
    // The application object stands: what Qt finds fatal from here on is a fault.
    keepFatalMessagesFatal();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        std::unique_ptr<X11Clipboard> x11 = X11Clipboard::connect();
        // A text still arriving when the program is asked to end is not waited for: its append
        // is taken back, and the end comes at once.
        if (X11Clipboard* const clipboard = x11.get())
            m_services->program.beforeEnd([clipboard] { clipboard->stopWaitingForOwners(); });
        m_services->clipboard = std::move(x11);
        m_services->frames = X11WindowFrames::connect();
    }
    if (!m_services->frames)
        m_services->frames = std::make_unique<NoWindowFrames>();
    // The X11 clipboard is the only one the program can read in the background: without it
    // the program would capture nothing, so it does not start.
    if (!m_services->clipboard) {
        const QString why = QGuiApplication::platformName() == QLatin1String("xcb")
                                ? QStringLiteral("the X11 clipboard of \"%1\" cannot be read")
                                      .arg(QString::fromLocal8Bit(qgetenv("DISPLAY")))
                                : QStringLiteral("Qt runs on \"%1\", which has no X11 clipboard")
                                      .arg(QGuiApplication::platformName());
        std::fprintf(stderr, "captorix: %s\n", qPrintable(noX11(why)));
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

QtHost::~QtHost() = default;

Host QtHost::services() {
    Services& s = *m_services;
    return Host{*s.clipboard, s.files, s.pictures, s.fileDialog, s.messageBox,
                s.printer,    s.help,  s.program,  *s.frames};
}

std::optional<QtHost::DisplayRefusal> QtHost::prepareDisplay() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A Wayland client cannot read the clipboard in the background: run on X11, and on no
    // other platform.
    if (!platform.isEmpty() && !asksForX11(platform))
        return DisplayRefusal{
            noX11(QStringLiteral("QT_QPA_PLATFORM is \"%1\", which has no X11 clipboard")
                      .arg(QString::fromLocal8Bit(platform)))};
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // A Wayland session says so by its compositor's socket, or by its session type where
        // the socket's name is left to the default.
        if (platform.isEmpty() && (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                                   qgetenv("XDG_SESSION_TYPE") == "wayland"))
            return DisplayRefusal{
                QStringLiteral("no X display: CAPTORIX needs XWayland to read the clipboard, "
                               "and this Wayland session has none (DISPLAY is not set)"),
                true};
        return DisplayRefusal{noX11(QStringLiteral("DISPLAY is not set"))};
    }
    if (platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (!x11DisplayReachable())
        return DisplayRefusal{QStringLiteral("cannot open the X display \"%1\"")
                                  .arg(QString::fromLocal8Bit(qgetenv("DISPLAY")))};
    // The display can still go before Qt opens it: that too ends the start with a reason.
    endTheStartOnFatalMessages();
    // A write to an X server that has gone fails (the connection is broken, and that is told)
    // rather than ending the program on SIGPIPE without a word.
    std::signal(SIGPIPE, SIG_IGN);
    return std::nullopt;
}

} // namespace host
