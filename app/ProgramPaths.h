#pragma once

#include <QString>

// Where the program lives and the files beside it, computed once at start-up.
struct ProgramPaths {
    QString folder;       // without a trailing separator ("" for the root folder)
    QString settingsFile; // folder + "/CPTX3162.ini"
    QString helpFile;     // folder + "/CPTX3162.hlp"

    // From the folder as the host reports it: one trailing separator is dropped.
    static ProgramPaths fromReportedFolder(const QString& reported);

    // A name in the program folder.
    QString inFolder(const QString& name) const { return folder + QLatin1Char('/') + name; }
};
