#include "app/ProgramPaths.h"

#include "app/Identity.h"

#include <QDir>

ProgramPaths ProgramPaths::fromReportedFolder(const QString& reported) {
    ProgramPaths paths;
    paths.folder = reported.endsWith(QLatin1Char('/')) ? reported.chopped(1) : reported;
    paths.settingsFile = paths.inFolder(identity::programBaseName + QStringLiteral("ini"));
    paths.helpFile = paths.inFolder(identity::programBaseName + QStringLiteral("hlp"));
    return paths;
}

void ProgramPaths::findHelpFile(const std::function<bool(const QString&)>& exists) {
    const QString beside = inFolder(identity::programBaseName + QStringLiteral("hlp"));
    const QString installed = QDir::cleanPath(inFolder(
        QStringLiteral("../share/captorix/") + identity::programBaseName + QStringLiteral("hlp")));
    helpFile = !exists(beside) && exists(installed) ? installed : beside;
}
