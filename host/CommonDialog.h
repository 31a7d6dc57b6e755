#pragma once

#include "host/FileDialog.h"

#include <QString>

namespace host {

// The file-dialog and help object of the main window: callers set its properties, then
// run an action. A file action that succeeds leaves the chosen name in FileName; one that
// fails raises the dialog's error and leaves FileName as it was.
class CommonDialog final {
public:
    explicit CommonDialog(FileDialog& dialogs) : m_dialogs(dialogs) {}

    QString DialogTitle;
    QString FileName;
    QString Filter;

    void ShowOpen() { run(DialogAction::Open); }
    void ShowSave() { run(DialogAction::SaveAs); }

private:
    void run(DialogAction action) {
        FileName = m_dialogs.run({action, DialogTitle, Filter, FileName});
    }

    FileDialog& m_dialogs;
};

} // namespace host
