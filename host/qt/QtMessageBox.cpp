#include "host/qt/QtMessageBox.h"

#include "host/PathBytes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>

namespace host {
namespace {

// A box whose buttons offer no way out but an answer (Yes/No) cannot be dismissed with
// Esc or by closing its window: the user has to pick one of the answers.
class AnswerBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool mustAnswer = false;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (mustAnswer && event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (mustAnswer) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

QMessageBox::StandardButtons buttonsFor(int style) {
    switch (style & 7) {
    case 1:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case 2:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case 3:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case 4:
        return QMessageBox::Yes | QMessageBox::No;
    case 5:
        return QMessageBox::Retry | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

QMessageBox::Icon iconFor(int style) {
    switch (style & 0x70) {
    case 16:
        return QMessageBox::Critical;
    case 32:
        return QMessageBox::Question;
    case 48:
        return QMessageBox::Warning;
    case 64:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A short message makes a narrow box, and a window manager then cuts the title down to
// make room for its own buttons. The box is made at least as wide as the title in a bold
// face, with room for an icon and three buttons of the title bar's height beside it.
void keepTitleVisible(QMessageBox& box) {
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics title(font);
    const int wanted = title.horizontalAdvance(box.windowTitle()) * 5 / 4 + 6 * title.height();
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

int answerFor(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return answer::Ok;
    case QMessageBox::Cancel:
        return answer::Cancel;
    case QMessageBox::Abort:
        return 3;
    case QMessageBox::Retry:
        return 4;
    case QMessageBox::Ignore:
        return 5;
    case QMessageBox::Yes:
        return answer::Yes;
    case QMessageBox::No:
        return answer::No;
    default:
        return answer::Cancel;
    }
}

} // namespace

int QtMessageBox::show(const QString& prompt, int style, const QString& title) {
    AnswerBox box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? m_defaultTitle : title);
    box.setTextFormat(Qt::PlainText);
    // Prompts name files, whose bytes need not all be text.
    box.setText(displayedPath(prompt));
    box.setIcon(iconFor(style));
    const QMessageBox::StandardButtons buttons = buttonsFor(style);
    box.setStandardButtons(buttons);
    box.mustAnswer = buttons == (QMessageBox::Yes | QMessageBox::No) ||
                     buttons == (QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
    // A title bar with nothing but the title, and a close button where closing has a
    // meaning (a box that must be answered has none).
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       (box.mustAnswer ? Qt::WindowFlags() : Qt::WindowCloseButtonHint));
    keepTitleVisible(box);
    // The first button is the default, the second or third when the style asks for it.
    const int defaultIndex = (style >> 8) & 3;
    QList<QMessageBox::StandardButton> inOrder;
    for (QMessageBox::StandardButton b :
         {QMessageBox::Ok, QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore,
          QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        if (buttons.testFlag(b))
            inOrder.append(b);
    if (defaultIndex < inOrder.size())
        box.setDefaultButton(inOrder.at(defaultIndex));
    box.exec();
    return answerFor(box.standardButton(box.clickedButton()));
}

} // namespace host
