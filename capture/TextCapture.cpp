#include "capture/TextCapture.h"

#include "app/Identity.h"
#include "app/Settings.h"
#include "capture/CaptureView.h"
#include "capture/PollTimer.h"
#include "capture/RememberedText.h"
#include "capture/TextIntake.h"
#include "host/Host.h"
#include "host/HostError.h"

#include <new>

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
    TextIntake intake(m_Text1, [this](std::int64_t expected) {
        return m_host.files.startAppend(m_settings.textCaptureFile, expected);
    });
    try {
        if (!m_host.clipboard.hasFormat(host::ClipFormat::Text))
            return TickStep::Continue;
        // Nothing, when the owner offers again the very text read last: that one has been
        // compared with the remembered text already.
        if (!m_host.clipboard.freshText(intake))
            return TickStep::Continue;
    } catch (const host::HostError&) {
        // The clipboard is busy or its owner does not answer: nothing to capture now, and
        // nothing of it stays in the file.
        return TickStep::Continue;
    } catch (const std::bad_alloc&) {
        // Too little memory to take the text in: it cannot be captured now.
        return TickStep::Continue;
    }
    if (intake.sameAsRemembered())
        return TickStep::Continue;

    // Remembered once it is in the file: after a failed write the text still on the clipboard
    // is new, and is captured once a file that can be written has been chosen.
    m_Timer1.stop();
    try {
        intake.finish();
    } catch (const host::HostError&) {
        return failed();
    } catch (const std::bad_alloc&) {
        m_Timer1.start();
        return TickStep::Continue;
    }
    intake.rememberIn(m_Text1);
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
