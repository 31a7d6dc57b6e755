#include "info/HelpContents.h"

#include "app/shared/Settings.h"
#include "host/CommonDialog.h"

namespace info {

void showHelpContents(host::CommonDialog& CommonDialog1, const Settings& settings) {
    CommonDialog1.HelpFile = settings.paths().helpFile;
    CommonDialog1.HelpCommand = host::help_command::Key;
    CommonDialog1.HelpKey = QStringLiteral("contents");
    CommonDialog1.ShowHelp();
}

} // namespace info
