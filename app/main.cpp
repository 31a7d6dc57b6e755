#include "app/CommandLine.h"
#include "app/ProgramIcon.h"
#include "app/startfrm.h"
#include "core/Identity.h"
#include "core/Settings.h"
#include "host/qt/DesktopNotification.h"
#include "host/qt/QtHost.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The answer to --help or --version on standard output; 0, or 1 with a line on standard error
// when it could not be written whole (a full disk, a closed pipe).
int answer(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
        std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    const int err = errno;
    std::fprintf(stderr, "captorix: cannot write the answer: %s\n",
                 err ? std::strerror(err) : "write error");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Asking for the usage or the version opens no display and touches neither the
    // clipboard nor a running instance.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    switch (const command_line::Request request = command_line::parse(arguments); request.action) {
    case command_line::Action::ShowHelp:
        return answer(command_line::helpText());
    case command_line::Action::ShowVersion:
        return answer(command_line::versionText());
    case command_line::Action::Refuse:
        std::fprintf(stderr, "captorix: %s (try 'captorix --help')\n", qPrintable(request.reason));
        return command_line::usageError;
    case command_line::Action::Run:
        break;
    }
    if (const auto refusal = host::QtHost::prepareDisplay()) {
        std::fprintf(stderr, "captorix: %s\n", qPrintable(refusal->reason));
        std::fflush(stderr);
        // Started from the menu of a Wayland desktop, the user reads no standard error.
        if (refusal->waylandWithoutXWayland)
            host::notifyDesktop(
                {identity::productName, QStringLiteral("captorix"),
                 QStringLiteral("%1 cannot start").arg(identity::productName),
                 QStringLiteral("%1 needs XWayland, which this Wayland session does not run: a "
                                "Wayland program cannot read the clipboard in the background. "
                                "Install or turn on XWayland, then start %1 again.")
                     .arg(identity::productName),
                 20000});
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("captorix"));
    QApplication::setWindowIcon(program_icon::icon());

    host::QtHost desktop({identity::productName, QStringLiteral("captorix.lock")});
    host::Host services = desktop.services();
    Settings settings(services.files);
    startfrm window(services, settings);
    if (!window.startfrm_Load())
        return 0;
    return app.exec();
}
