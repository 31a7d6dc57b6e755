#include "app/ProgramPaths.h"

#include "app/Identity.h"

ProgramPaths ProgramPaths::fromReportedFolder(const QString& reported) {
    ProgramPaths paths;
    paths.folder = reported.endsWith(QLatin1Char('/')) ? reported.chopped(1) : reported;
    paths.settingsFile = paths.inFolder(identity::programBaseName + QStringLiteral("ini"));
    paths.helpFile = paths.inFolder(identity::programBaseName + QStringLiteral("hlp"));
    return paths;
}
