#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QToolButton;

namespace host {

// The find bar of the help window: a line for the words to look for, Next and Previous,
// and a word when nothing is found. Looking goes on from the current selection and wraps
// around the end (or the beginning) of the text. Enter finds the next place, Shift+Enter
// the one before.
class HelpFindBar final : public QWidget {
public:
    HelpFindBar(QWidget* parent, QTextBrowser* browser);

    // Shows the bar with its line ready for typing, the words there selected.
    void open();
    // Hides the bar and gives the text back the focus.
    void dismiss();
    // Looks for the words forwards or backwards; false when they are nowhere in the text.
    bool findNext();
    bool findPrevious();

    QLineEdit* field() const { return m_field; }
    // "" or the word that nothing was found.
    QString status() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool find(bool backwards, bool fromSelectionStart);
    void showFound(bool found);

    QTextBrowser* m_browser;
    QLineEdit* m_field;
    QToolButton* m_next;
    QToolButton* m_previous;
    QLabel* m_status;
};

} // namespace host
