#include "app/Identity.h"
#include "app/ProgramIcon.h"
#include "app/Settings.h"
#include "app/startfrm.h"
#include "host/qt/QtHost.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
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
