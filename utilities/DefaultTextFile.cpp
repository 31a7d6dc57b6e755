#include "utilities/DefaultTextFile.h"

#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "host/CommonDialog.h"
#include "host/Host.h"
#include "host/HostError.h"

DefaultTextFile::DefaultTextFile(host::Host& host, Settings& settings, host::CommonDialog& dialog)
    : m_host(host), m_settings(settings), m_dialog(dialog) {}

template <typename Step> bool DefaultTextFile::attempt(Step&& step) {
    try {
        step();
    } catch (const host::HostError& error) {
        if (error.number() == host::ErrorNumber::DialogCancelled)
            return false;
        stepFailed(error);
    }
    return true;
}

void DefaultTextFile::stepFailed(const host::HostError& error) {
    const QString& settingsFile = m_settings.paths().settingsFile;
    if (error.number() == host::ErrorNumber::InvalidFileName) {
        try {
            m_host.files.remove(settingsFile);
        } catch (const host::HostError&) {
        }
    }
    try {
        m_settings.resetSettings();
    } catch (const host::HostError&) {
        // The file cannot be written: the defaults stay in memory, and the failure that
        // led here is the one the user is told about.
    }
    m_host.messageBox.show(error.text(), host::style::Ok);
}

bool DefaultTextFile::chooseTextFile() {
    m_dialog.DialogTitle = QStringLiteral("Save As");

    // The settings are read step by step, each step failing on its own.
    settings_file::Reader reader;
    if (!attempt([&] { reader.open(m_host.files, m_settings.paths().settingsFile); }))
        return false;
    if (!attempt([&] { m_settings.bitmapBaseName = reader.readValue(); }))
        return false;
    if (!attempt([&] { m_settings.textCaptureFile = reader.readValue(); }))
        return false;
    reader.close();

    m_dialog.FileName = m_settings.textCaptureFile;
    m_dialog.Filter = QStringLiteral("Text (*.txt)|*.txt");
    if (!attempt([&] { m_dialog.ShowSave(); }))
        return false;

    const QString candidate =
        m_dialog.FileName.isEmpty() ? m_settings.textCaptureFile : m_dialog.FileName;
    m_settings.textCaptureFile = candidate;

    try {
        m_settings.saveSettings();
    } catch (const host::HostError& error) {
        // Not retried: the choice holds for this run, and the user learns it was not kept.
        m_host.messageBox.show(error.text(), host::style::Ok);
    }
    return true;
}
