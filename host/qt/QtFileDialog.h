#pragma once

#include "host/FileDialog.h"

namespace host {

// Open and Save As as QFileDialog.
class QtFileDialog final : public FileDialog {
public:
    QString run(const FileDialogRequest& request) override;

    // "Text (*.txt)|*.txt" as Qt writes a filter list: "Text (*.txt)".
    static QStringList qtFilters(const QString& filter);
    // Whether a name could be a file's name at all (used for the preset and the answer).
    static bool validName(const QString& name);
};

} // namespace host
