#include "core/ProgramPaths.h"

#include "core/Identity.h"

#include <QDir>

namespace {

QString withoutTrailingSeparator(const QString& reported) {
    return reported.endsWith(QLatin1Char('/')) ? reported.chopped(1) : reported;
}

} // namespace

ProgramPaths ProgramPaths::fromReportedFolder(const QString& reported) {
    return fromReportedFolders(reported, reported, reported);
}

ProgramPaths ProgramPaths::fromReportedFolders(const QString& program, const QString& settings,
                                               const QString& captures) {
    ProgramPaths paths;
    paths.folder = withoutTrailingSeparator(program);
    paths.settingsFolder = withoutTrailingSeparator(settings);
    paths.capturesFolder = withoutTrailingSeparator(captures);
    paths.settingsFile =
        paths.settingsFolder + QLatin1Char('/') + identity::programBaseName + QStringLiteral("ini");
    paths.helpFile = paths.inFolder(identity::programBaseName + QStringLiteral("hlp"));
    return paths;
}

void ProgramPaths::findHelpFile(const std::function<bool(const QString&)>& exists) {
    const QString beside = inFolder(identity::programBaseName + QStringLiteral("hlp"));
    const QString installed = QDir::cleanPath(inFolder(
        QStringLiteral("../share/captorix/") + identity::programBaseName + QStringLiteral("hlp")));
    helpFile = !exists(beside) && exists(installed) ? installed : beside;
}
