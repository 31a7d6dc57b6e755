#pragma once

#include "host/FileDialog.h"
#include "host/HelpViewer.h"

#include <QString>

namespace host {

// The file-dialog and help object of the main window: callers set its properties, then
// run an action. A file action that succeeds leaves the chosen name in FileName; one that
// fails raises the dialog's error and leaves FileName as it was. The help action (action
// 6) hands the help properties to the help viewer and returns at once.
class CommonDialog final {
public:
    CommonDialog(FileDialog& dialogs, HelpViewer& help) : m_dialogs(dialogs), m_help(help) {}

    QString DialogTitle;
    QString FileName;
    QString Filter;

    QString HelpFile;
    int HelpCommand = 0;
    QString HelpKey;

    void ShowOpen() { run(DialogAction::Open); }
    void ShowSave() { run(DialogAction::SaveAs); }
    void ShowHelp() { m_help.show({HelpFile, HelpCommand, HelpKey}); }

private:
    void run(DialogAction action) {
        FileName = m_dialogs.run({action, DialogTitle, Filter, FileName});
    }

    FileDialog& m_dialogs;
    HelpViewer& m_help;
};

} // namespace host
