#pragma once

#include <QString>

#include <optional>

class Settings;
namespace host {
class CommonDialog;
class HostError;
struct Host;
} // namespace host

// The three delete commands of the Utilities menu: one text file, one bitmap file, or a
// whole numbered group of bitmaps. Each offers an Open dialog preset with the current
// setting, asks before it deletes, and deletes only what the question named. The settings
// and the bitmap counter are read, never changed.
class DeleteCapturedFiles final {
public:
    DeleteCapturedFiles(host::Host& host, Settings& settings, host::CommonDialog& dialog);

    // "&Delete  Single .&TXT File"
    void deleteTextFile();
    // "Delete  Single .&BMP File"
    void deleteBitmapFile();
    // "Delete All Files XXXX1.BMP to XXXX99.BMP"
    void deleteBitmapGroup();

private:
    // Presets and runs the Open dialog. The chosen name (the preset when the dialog
    // failed), or nothing when the user cancelled.
    std::optional<QString> choose(const QString& title, const QString& preset,
                                  const QString& filter);
    // Asks the confirmation question; true only for the answer Yes.
    bool confirmed(const QString& question);
    void deleteSingle(const QString& title, const QString& preset, const QString& filter);
    void deleteQuietly(const QString& path);
    void showFailure(const host::HostError& error);

    host::Host& m_host;
    Settings& m_settings;
    host::CommonDialog& m_dialog;
};
