// The file dialog of the desktop, answered as a person would: the preset accepted unchanged,
// or a name typed into its name box.
#include "host/qt/QtFileDialog.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Answers the dialog once it is open: `typed` into its name box first, when given, then Save.
void answerWith(std::optional<QString> typed) {
    QTimer::singleShot(50, [typed] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (typed && box)
                box->setText(*typed);
            QMetaObject::invokeMethod(dialog, "accept");
            return;
        }
        answerWith(typed); // not open yet
    });
}

// Quotes are part of a name: Qt's dialog reads them as quoting several names and drops them.
TEST(QtFileDialog, ANameComesBackExactlyAsItStandsQuotesAndAll) {
    TempDir dir;
    const struct {
        const char* name;
        QString preset;
        std::optional<QString> typed;
        QString expected;
    } cases[] = {
        {"the preset unchanged", dir.file(QStringLiteral("say\"hi\".TXT")), std::nullopt,
         dir.file(QStringLiteral("say\"hi\".TXT"))},
        {"a typed name with a quote", dir.file(QStringLiteral("screen.TXT")),
         QStringLiteral("q\"uote.txt"), dir.file(QStringLiteral("q\"uote.txt"))},
        {"a typed name of the whole path", dir.file(QStringLiteral("screen.TXT")),
         dir.file(QStringLiteral("a \"b\" c.txt")), dir.file(QStringLiteral("a \"b\" c.txt"))},
        {"a plain typed name", dir.file(QStringLiteral("screen.TXT")), QStringLiteral("plain.txt"),
         dir.file(QStringLiteral("plain.txt"))},
    };
    host::QtFileDialog dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerWith(c.typed);
        const QString chosen = dialogs.run({.action = host::DialogAction::SaveAs,
                                            .title = QStringLiteral("Save As"),
                                            .filter = QStringLiteral("Text (*.txt)|*.txt"),
                                            .initialName = c.preset});
        EXPECT_EQ(chosen, c.expected);
    }
}

} // namespace
