#include "host/qt/HelpFindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace host {

HelpFindBar::HelpFindBar(QWidget* parent, QTextBrowser* browser)
    : QWidget(parent), m_browser(browser) {
    setObjectName(QStringLiteral("helpFind"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);

    auto* label = new QLabel(QStringLiteral("Find:"), this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("helpFindText"));
    m_field->setClearButtonEnabled(true);
    label->setBuddy(m_field);
    m_field->setAccessibleName(QStringLiteral("Find"));
    m_field->installEventFilter(this);

    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("helpFindNext"));
    m_next->setText(QStringLiteral("Next"));
    m_previous = new QToolButton(this);
    m_previous->setObjectName(QStringLiteral("helpFindPrevious"));
    m_previous->setText(QStringLiteral("Previous"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("helpFindStatus"));

    layout->addWidget(label);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_next);
    layout->addWidget(m_previous);
    layout->addWidget(m_status);

    connect(m_next, &QToolButton::clicked, this, [this] { findNext(); });
    connect(m_previous, &QToolButton::clicked, this, [this] { findPrevious(); });
    // While typing, the first place from where the last one began.
    connect(m_field, &QLineEdit::textEdited, this, [this] { find(false, true); });
    hide();
}

void HelpFindBar::open() {
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void HelpFindBar::dismiss() {
    hide();
    m_status->clear();
    m_browser->setFocus(Qt::OtherFocusReason);
}

bool HelpFindBar::findNext() {
    return find(false, false);
}

bool HelpFindBar::findPrevious() {
    return find(true, false);
}

QString HelpFindBar::status() const {
    return m_status->text();
}

bool HelpFindBar::find(bool backwards, bool fromSelectionStart) {
    const QString words = m_field->text();
    if (words.isEmpty()) {
        showFound(true);
        return false;
    }
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor from = m_browser->textCursor();
    if (fromSelectionStart)
        from.setPosition(from.selectionStart());
    QTextCursor found = m_browser->document()->find(words, from, flags);
    if (found.isNull()) {
        // Round the end (or the beginning) and once more.
        QTextCursor edge(m_browser->document());
        edge.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        found = m_browser->document()->find(words, edge, flags);
    }
    showFound(!found.isNull());
    if (found.isNull())
        return false;
    m_browser->setTextCursor(found);
    m_browser->ensureCursorVisible();
    return true;
}

void HelpFindBar::showFound(bool found) {
    m_status->setText(found ? QString() : QStringLiteral("Not found"));
    QPalette colours = m_field->palette();
    colours.setColor(QPalette::Base,
                     found ? palette().color(QPalette::Base) : QColor(255, 210, 210));
    m_field->setPalette(colours);
}

bool HelpFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            find(key->modifiers().testFlag(Qt::ShiftModifier), false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace host
