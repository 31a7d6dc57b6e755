#include "info/HelpContents.h"

#include "core/Settings.h"
#include "host/CommonDialog.h"

namespace info {

void showHelpContents(host::CommonDialog& dialog, const Settings& settings) {
    dialog.HelpFile = settings.paths().helpFile;
    dialog.HelpCommand = host::help_command::Key;
    dialog.HelpKey = QStringLiteral("contents");
    dialog.ShowHelp();
}

} // namespace info
