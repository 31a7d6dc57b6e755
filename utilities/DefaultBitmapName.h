#pragma once

#include <QString>

class Settings;
namespace host {
class CommonDialog;
struct Host;
} // namespace host

// "Change .BMP Default Name and Directory": explains the naming rule, asks for a name in
// a Save As dialog until one passes the rule or the user cancels, then stores it as the
// bitmap base name and starts the numbering again at 1.
class DefaultBitmapName final {
public:
    DefaultBitmapName(host::Host& host, Settings& settings, host::CommonDialog& CommonDialog1);

    void mcbdd_Click();

    static const QString kRuleText;
    static const QString kRejectionLine;

private:
    enum class Rejection { None, Digit, TooLong };
    // One run from reading the settings to storing a name; raises what fails.
    void choose(Rejection& rejection, bool& askedUser);
    // Saves both settings; a file that cannot be written is reported once.
    void store();

    host::Host& m_host;
    Settings& m_settings;
    host::CommonDialog& m_CommonDialog1;
};
