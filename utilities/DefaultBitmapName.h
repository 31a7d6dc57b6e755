#pragma once

#include <QString>

class Settings;
namespace host {
class CommonDialog;
class HostError;
struct Host;
} // namespace host

// "Change .BMP Default Name and Directory": explains the naming rule, asks for a name in
// a Save As dialog until one passes the rule or the user cancels, then stores it as the
// bitmap base name and starts the numbering again at 1.
class DefaultBitmapName final {
public:
    DefaultBitmapName(host::Host& host, Settings& settings, host::CommonDialog& dialog);

    void chooseBitmapName();

    static const QString kRuleText;
    static const QString kRejectionLine;

private:
    enum class Rejection { None, Digit, TooLong };
    // What one run of the command carries from one start-over to the next.
    struct Run {
        Rejection rejection = Rejection::None;
        // false once the settings file has proved unusable: the values in memory are used
        bool readFile = true;
        // whether the user has been told about the settings file
        bool told = false;
    };
    // One pass from reading the settings to storing a name; raises what fails.
    void choose(Run& run, bool& askedUser);
    // Saves both settings; a file that cannot be written is reported.
    void store(Run& run);
    void goOnWithDefaults(Run& run, const host::HostError& why);
    void tellOnce(Run& run, const host::HostError& error);

    host::Host& m_host;
    Settings& m_settings;
    host::CommonDialog& m_dialog;
};
