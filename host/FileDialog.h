#pragma once

#include <QString>

namespace host {

enum class DialogAction : int { Open = 1, SaveAs = 2 };

struct FileDialogRequest {
    DialogAction action = DialogAction::Open;
    QString title;
    // Description and pattern pairs joined by bars, as in "Text (*.txt)|*.txt".
    QString filter;
    QString initialName;
};

// The standard Open and Save As dialogs. Returns the chosen full path; raises HostError
// 32755 when the user cancels and 20477 for an invalid file name.
class FileDialog {
public:
    virtual ~FileDialog() = default;
    virtual QString run(const FileDialogRequest& request) = 0;
};

} // namespace host
