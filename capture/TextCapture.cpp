#include "capture/TextCapture.h"

#include "app/Identity.h"
#include "app/Settings.h"
#include "capture/CaptureView.h"
#include "capture/RememberedText.h"
#include "host/Host.h"
#include "host/HostError.h"

#include <QTimer>

namespace {

const QString kFailureQuestion =
    QStringLiteral("Cannot find the path for .txt file or cannot open the text file!"
                   "  Do you want to retry?");

} // namespace

TextCapture::TextCapture(host::Host& host, Settings& settings, CaptureView& view,
                         RememberedText& Text1, QTimer& Timer1,
                         std::function<void()> chooseTextFile)
    : m_host(host), m_settings(settings), m_view(view), m_Text1(Text1), m_Timer1(Timer1),
      m_chooseTextFile(std::move(chooseTextFile)) {}

TickStep TextCapture::run() {
    QByteArray text;
    try {
        if (!m_host.clipboard.hasFormat(host::ClipFormat::Text))
            return TickStep::Continue;
        text = m_host.clipboard.text();
    } catch (const host::HostError&) {
        // The clipboard is busy or its owner does not answer: nothing to capture now.
        return TickStep::Continue;
    }
    if (text == m_Text1.text)
        return TickStep::Continue;

    // Remembered before writing; given back if the write fails, so that the text still on
    // the clipboard is captured once a file that can be written has been chosen.
    QByteArray before = std::exchange(m_Text1.text, text);
    m_Timer1.stop();
    try {
        text.append("\r\n", 2);
        m_host.files.append(m_settings.textCaptureFile, text);
    } catch (const host::HostError&) {
        m_Text1.text = std::move(before);
        return failed();
    }
    m_view.showAppendedTextFile(m_settings.textCaptureFile);
    m_Timer1.start();
    return TickStep::Continue;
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
