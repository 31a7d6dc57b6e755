#pragma once

#include <QString>

#include <functional>

// Where the program lives, where it keeps its settings and where its captures go by
// default, computed once at start-up. Folders are held without a trailing separator (""
// for the root folder).
struct ProgramPaths {
    QString folder;         // the program folder
    QString settingsFolder; // the settings file and the program's own records
    QString capturesFolder; // the default text capture file and bitmap base name
    QString settingsFile;   // settingsFolder + "/CPTX3162.ini"
    QString helpFile;       // folder + "/CPTX3162.hlp", or where it was found

    // From the folder as the host reports it, which holds everything: one trailing
    // separator is dropped.
    static ProgramPaths fromReportedFolder(const QString& reported);
    // From the three folders as the host reports them.
    static ProgramPaths fromReportedFolders(const QString& program, const QString& settings,
                                            const QString& captures);

    // The help file beside the program, or else where `cmake --install` puts it for a
    // program in <prefix>/bin (<prefix>/share/captorix/); beside the program when neither
    // is there, so that the help window names the file it misses.
    void findHelpFile(const std::function<bool(const QString&)>& exists);

    // A name in the program folder.
    QString inFolder(const QString& name) const { return folder + QLatin1Char('/') + name; }
    // A name in the folder of the captures.
    QString inCapturesFolder(const QString& name) const {
        return capturesFolder + QLatin1Char('/') + name;
    }
};
