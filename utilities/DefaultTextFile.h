#pragma once

class Settings;
namespace host {
class CommonDialog;
class HostError;
struct Host;
} // namespace host

// "Change .TXT Default Name and Directory": picks the text capture file in a Save As
// dialog. Each step that fails is met on its own: the settings go back to their
// defaults, the failure is shown, and the command goes on with the next step.
class DefaultTextFile final {
public:
    DefaultTextFile(host::Host& host, Settings& settings, host::CommonDialog& dialog);

    // true once a file was chosen in the dialog (kept or not); false when the dialog was
    // cancelled or never opened.
    bool chooseTextFile();

private:
    // Runs one step; false when the user cancelled and the command has to end.
    template <typename Step> bool attempt(Step&& step);
    void stepFailed(const host::HostError& error);

    host::Host& m_host;
    Settings& m_settings;
    host::CommonDialog& m_dialog;
};
