#include "capture/TextCapture.h"

#include "app/Identity.h"
#include "app/Settings.h"
#include "capture/CaptureView.h"
#include "capture/PollTimer.h"
#include "capture/RememberedText.h"
#include "host/Host.h"
#include "host/HostError.h"

namespace {

const QString kFailureQuestion =
    QStringLiteral("Cannot find the path for .txt file or cannot open the text file!"
                   "  Do you want to retry?");

} // namespace

TextCapture::TextCapture(host::Host& host, Settings& settings, CaptureView& view,
                         RememberedText& Text1, PollTimer& Timer1,
                         std::function<void()> chooseTextFile)
    : m_host(host), m_settings(settings), m_view(view), m_Text1(Text1), m_Timer1(Timer1),
      m_chooseTextFile(std::move(chooseTextFile)) {}

TickStep TextCapture::run() {
    QByteArray text;
    try {
        if (!m_host.clipboard.hasFormat(host::ClipFormat::Text))
            return TickStep::Continue;
        // Nothing, when the owner offers again the very text read last: that one has been
        // compared with the remembered text already.
        std::optional<QByteArray> fresh = m_host.clipboard.freshText();
        if (!fresh)
            return TickStep::Continue;
        text = std::move(*fresh);
    } catch (const host::HostError&) {
        // The clipboard is busy or its owner does not answer: nothing to capture now.
        return TickStep::Continue;
    }
    if (text == m_Text1.text)
        return TickStep::Continue;

    // Remembered once it is in the file: after a failed write the text still on the clipboard
    // is new, and is captured once a file that can be written has been chosen. The line is
    // the text itself with CR LF added in place, and the text is remembered by cutting them
    // off again: a text of many megabytes is never copied on its way to the file.
    m_Timer1.stop();
    text.append("\r\n", 2);
    try {
        m_host.files.append(m_settings.textCaptureFile, text);
    } catch (const host::HostError&) {
        return failed();
    }
    text.chop(2);
    m_Text1.text = std::move(text);
    m_view.showAppendedTextFile(m_settings.textCaptureFile);
    m_Timer1.start();
    return TickStep::Captured;
}

TickStep TextCapture::failed() {
    m_view.restoreWindow();
    const int reply =
        m_host.messageBox.show(kFailureQuestion, host::style::YesNoQuestion, identity::productName);
    if (reply == host::answer::No)
        m_host.program.endNow();
    m_chooseTextFile();
    m_Timer1.start();
    return TickStep::TickEnded;
}
