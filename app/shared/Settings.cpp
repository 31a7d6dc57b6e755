#include "app/shared/Settings.h"

#include "app/shared/SettingsFile.h"
#include "host/Files.h"
#include "host/HostError.h"

Settings::Settings(host::Files& files, ProgramPaths paths)
    : m_files(files), m_paths(std::move(paths)) {}

QString Settings::defaultBitmapBaseName() const {
    return m_paths.inCapturesFolder(QStringLiteral("screen"));
}

QString Settings::defaultTextCaptureFile() const {
    return m_paths.inCapturesFolder(QStringLiteral("screen.TXT"));
}

void Settings::readSettings() {
    settings_file::Reader reader;
    reader.open(m_files, m_paths.settingsFile);
    bitmapBaseName = reader.readValue();
    textCaptureFile = reader.readValue();
    reader.close();
}

void Settings::saveSettings() {
    m_files.replace(m_paths.settingsFile, settings_file::format({bitmapBaseName, textCaptureFile}));
}

void Settings::resetSettings() {
    bitmapBaseName = defaultBitmapBaseName();
    textCaptureFile = defaultTextCaptureFile();
    saveSettings();
}

void Settings::loadSettingsAtStartup() {
    try {
        readSettings();
        return;
    } catch (const host::HostError&) {
    }
    // Missing, unreadable or short: start again from the defaults, once. When even that
    // fails (a folder without write access), the defaults in memory are enough to run.
    try {
        resetSettings();
        readSettings();
    } catch (const host::HostError&) {
        bitmapBaseName = defaultBitmapBaseName();
        textCaptureFile = defaultTextCaptureFile();
    }
}
