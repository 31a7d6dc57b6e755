#pragma once

#include <QString>

#include <functional>

// Where the program lives and the files beside it, computed once at start-up.
struct ProgramPaths {
    QString folder;       // without a trailing separator ("" for the root folder)
    QString settingsFile; // folder + "/CPTX3162.ini"
    QString helpFile;     // folder + "/CPTX3162.hlp", or where it was found

    // From the folder as the host reports it: one trailing separator is dropped.
    static ProgramPaths fromReportedFolder(const QString& reported);

    // The help file beside the program, or else where `cmake --install` puts it for a
    // program in <prefix>/bin (<prefix>/share/captorix/); beside the program when neither
    // is there, so that the help window names the file it misses.
    void findHelpFile(const std::function<bool(const QString&)>& exists);

    // A name in the program folder.
    QString inFolder(const QString& name) const { return folder + QLatin1Char('/') + name; }
};
