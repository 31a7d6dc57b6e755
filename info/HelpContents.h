#pragma once

class Settings;
namespace host {
class CommonDialog;
}

namespace info {

// "&Contents" and F1: the program's help file opened at its contents topic. Every help
// property of the dialog is set anew, so the request never depends on an earlier one.
void showHelpContents(host::CommonDialog& dialog, const Settings& settings);

} // namespace info
