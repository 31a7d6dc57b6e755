#include "app/StatusBox.h"

#include <QLabel>

StatusBox::StatusBox(QWidget* parent, QLabel* heading) : QPlainTextEdit(parent) {
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setViewportMargins(1, 1, 1, 1);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, kFrameColour);
    setPalette(colours);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    QString name = heading->text().trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    setAccessibleName(name);
    heading->setBuddy(this);
}

void StatusBox::showText(const QString& text) {
    if (toPlainText() != text)
        setPlainText(text);
}
