#include "app/CommandLine.h"
#include "app/ProgramIcon.h"
#include "app/shared/Identity.h"
#include "app/shared/Settings.h"
#include "app/startfrm.h"
#include "host/qt/QtHost.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // Asking for the usage or the version opens no display and touches neither the
    // clipboard nor a running instance.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    switch (const command_line::Request request = command_line::parse(arguments); request.action) {
    case command_line::Action::ShowHelp:
        std::fputs(qPrintable(command_line::helpText()), stdout);
        return 0;
    case command_line::Action::ShowVersion:
        std::fputs(qPrintable(command_line::versionText()), stdout);
        return 0;
    case command_line::Action::Refuse:
        std::fprintf(stderr, "captorix: %s (try 'captorix --help')\n", qPrintable(request.reason));
        return command_line::usageError;
    case command_line::Action::Run:
        break;
    }
    if (const auto reason = host::QtHost::prepareDisplay()) {
        std::fprintf(stderr, "captorix: %s\n", qPrintable(*reason));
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
