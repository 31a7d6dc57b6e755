#include "core/Settings.h"

#include "core/SettingsFile.h"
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
    readFrom(m_paths.settingsFile, bitmapBaseName, textCaptureFile);
}

void Settings::readFrom(const QString& path, QString& base, QString& text) const {
    settings_file::Reader reader;
    reader.open(m_files, path);
    base = reader.readValue();
    text = reader.readValue();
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
    bool missing = false;
    try {
        readSettings();
        return;
    } catch (const host::HostError& e) {
        missing = e.number() == host::ErrorNumber::FileNotFound;
    }
    if (missing && startFromTheProgramsSettings())
        return;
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

bool Settings::startFromTheProgramsSettings() {
    const QString name = m_paths.settingsFile.section(QLatin1Char('/'), -1);
    const QString beside = m_paths.inFolder(name);
    if (beside == m_paths.settingsFile)
        return false;
    QString base, text;
    try {
        readFrom(beside, base, text);
    } catch (const host::HostError&) {
        return false;
    }
    bitmapBaseName = base;
    textCaptureFile = text;
    // The user's own copy from now on; when it cannot be written, the choices hold for this run.
    try {
        saveSettings();
    } catch (const host::HostError&) {
    }
    return true;
}
