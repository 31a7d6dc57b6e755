#include "host/qt/QtFileDialog.h"

#include "host/HostError.h"
#include "host/PathBytes.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace host {

QStringList QtFileDialog::qtFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        const QString patterns =
            parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        // Qt takes the patterns from the parentheses at the end of the description.
        const QString ownPatterns = QLatin1Char('(') + patterns + QLatin1Char(')');
        if (description.endsWith(ownPatterns))
            result << description;
        else
            result << description + QLatin1Char(' ') + ownPatterns;
    }
    return result;
}

bool QtFileDialog::validName(const QString& name) {
    const QByteArray native = pathToBytes(name);
    if (native.contains('\0') || native.size() >= 4096)
        return false;
    for (const QByteArray& part : native.split('/'))
        if (part.size() > 255)
            return false;
    return true;
}

QString QtFileDialog::run(const FileDialogRequest& request) {
    if (!validName(request.initialName))
        throw HostError(ErrorNumber::InvalidFileName);

    QFileDialog dialog(QApplication::activeWindow(), request.title);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (request.action == DialogAction::SaveAs) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        // A typed name need not exist: the delete commands take a group's base name.
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    const QStringList filters = qtFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!request.initialName.isEmpty()) {
        const QFileInfo preset(request.initialName);
        if (preset.absoluteDir().exists())
            dialog.setDirectory(preset.absolutePath());
        dialog.selectFile(preset.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        throw HostError(ErrorNumber::DialogCancelled);
    QString chosen = dialog.selectedFiles().value(0);
    // Qt reads quotes in the typed name as quoting several names ("a" "b"), and so drops them:
    // say"hi".TXT would come back as hi. One name is asked for here: the name is taken as it
    // stands in the box, quotes and all.
    if (const auto* typed = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        typed && typed->text().contains(QLatin1Char('"'))) {
        const QString name = typed->text();
        chosen = QFileInfo(name).isAbsolute() ? name : dialog.directory().absoluteFilePath(name);
    }
    if (!validName(chosen))
        throw HostError(ErrorNumber::InvalidFileName);
    return chosen;
}

} // namespace host
