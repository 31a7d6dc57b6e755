#pragma once

#include "host/HelpViewer.h"

#include <QString>

#include <memory>

class QLabel;
class QTextBrowser;
class QWidget;

namespace host {

// The help viewer as a window of our own: an HTML help file in a text browser, scrolled to
// the topic whose named anchor is the keyword asked for. The window is created by the
// first request and then reused: every request reloads the file and brings the window to
// the front. It is modeless and never blocks the program's other windows.
//
// The reader moves around in it as in a browser: Back and Forward (Alt+Left, Backspace,
// Alt+Right) over the topics visited, Home (Alt+Home) to the topic of the last request, Find
// (Ctrl+F) for words in the text; Esc closes the find line, then the window. The window
// opens centred in the screen's available area and no larger than nine tenths of it.
//
// Only the help file itself is shown: nothing is fetched from the network, and a link
// that leads out of the help file is not followed.
class QtHelpViewer final : public HelpViewer {
public:
    // The window's caption is the title followed by " Help".
    explicit QtHelpViewer(QString title);
    ~QtHelpViewer() override;
    QtHelpViewer(const QtHelpViewer&) = delete;
    QtHelpViewer& operator=(const QtHelpViewer&) = delete;

    void show(const HelpRequest& request) override;

    // The viewer's parts once a request has created them, null before.
    QWidget* window() const;
    QTextBrowser* browser() const;
    QLabel* noticeLabel() const;
    // The problem reported above the text ("" when there is none).
    QString notice() const;

    // The largest help file that is shown.
    static constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;

private:
    class Window;
    QString m_title;
    std::unique_ptr<Window> m_window;
};

} // namespace host
