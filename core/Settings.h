#pragma once

#include "core/ProgramPaths.h"

#include <QString>

namespace host {
class Files;
}

// The two remembered choices, with the bitmap counter that goes with the bitmap base
// name in memory, and the operations on the settings file.
class Settings final {
public:
    explicit Settings(host::Files& files, ProgramPaths paths = {});

    // Folder + stem of the numbered bitmap files, without number and extension.
    QString bitmapBaseName;
    // Full path of the file captured text is appended to.
    QString textCaptureFile;
    // Number of the last saved bitmap as decimal text; empty at start, never stored.
    QString bitmapCounter;

    const ProgramPaths& paths() const { return m_paths; }
    // The paths are known once start-up has asked the host for the program folder.
    void usePaths(ProgramPaths paths) { m_paths = std::move(paths); }
    QString defaultBitmapBaseName() const;
    QString defaultTextCaptureFile() const;

    // Reads the file, recreating it with the defaults when it is missing, unreadable or
    // short. Never fails: when the file cannot be written either, the defaults stay in
    // memory. A user who has no settings file yet, of a program whose settings live apart from
    // it (installed, or in a folder the user cannot write), starts from the settings file
    // beside the program when there is a readable one (an administrator's choices): copied,
    // never changed.
    void loadSettingsAtStartup();
    // Line 1 into the bitmap base name, line 2 into the text capture file. Raises the
    // host's error; a value read before the failure stays in place.
    void readSettings();
    // Replaces the file with the two values in memory. Raises the host's error.
    void saveSettings();
    // Both values back to their defaults, in memory and then in the file (which raises
    // the host's error when it cannot be written).
    void resetSettings();

private:
    // Line 1 of the settings file at `path` into `base`, line 2 into `text`, each as it is
    // read. Raises the host's error.
    void readFrom(const QString& path, QString& base, QString& text) const;
    // The settings beside the program made the user's; false when there are none to read.
    bool startFromTheProgramsSettings();

    host::Files& m_files;
    ProgramPaths m_paths;
};
