#include "capture/TextCapture.h"

#include "capture/CaptureHistory.h"
#include "capture/CaptureView.h"
#include "capture/FailureQuestion.h"
#include "capture/PollTimer.h"
#include "capture/RememberedText.h"
#include "capture/TextIntake.h"
#include "core/Settings.h"
#include "host/Host.h"
#include "host/HostError.h"

#include <new>

namespace {

const QString kFailureQuestion =
    QStringLiteral("Cannot find the path for .txt file or cannot open the text file!"
                   "  Do you want to retry?");

} // namespace

TextCapture::TextCapture(host::Host& host, Settings& settings, CaptureView& view,
                         RememberedText& remembered, CaptureHistory& history, PollTimer& pollTimer,
                         std::function<bool()> chooseTextFile)
    : m_host(host), m_settings(settings), m_view(view), m_remembered(remembered),
      m_history(history), m_pollTimer(pollTimer), m_chooseTextFile(std::move(chooseTextFile)) {}

TextIntake TextCapture::newIntake() {
    return TextIntake(m_remembered, [this](std::int64_t expected) {
        return m_host.files.startAppend(m_settings.textCaptureFile, expected);
    });
}

bool TextCapture::takeIn(TextIntake& intake) {
    try {
        // Nothing, when the owner offers again the very text read last: that one has been
        // compared with the remembered text already.
        return m_host.clipboard.freshText(intake);
    } catch (const host::HostError&) {
        // The clipboard is busy or its owner does not answer: nothing to capture now, and
        // nothing of it stays in the file.
        return false;
    } catch (const std::bad_alloc&) {
        // Too little memory to take the text in: deliberately a capture not taken (nothing
        // written, no question, the program goes on) rather than the end of the program.
        return false;
    }
}

bool TextCapture::write(TextIntake& intake) {
    try {
        intake.finish();
        return true;
    } catch (const host::HostError&) {
        return false;
    }
}

void TextCapture::captured(TextIntake& intake) {
    m_history.noteText(intake.length(), intake.hash());
    intake.rememberIn(m_remembered);
    m_view.showAppendedTextFile(m_settings.textCaptureFile);
}

TextCapture::Outcome TextCapture::takeInAndWrite(TextIntake& intake) {
    // One piece of work from the first byte to the flush: the program never ends between them.
    Outcome outcome = Outcome::Nothing;
    m_host.program.runAside([&] {
        if (!takeIn(intake)) {
            // What went on to the file is taken back here and now, not later.
            intake.abandon();
            outcome = Outcome::Nothing;
        } else if (intake.sameAsRemembered())
            outcome = Outcome::Known;
        else
            outcome = write(intake) ? Outcome::Written : Outcome::NotWritten;
    });
    return outcome;
}

bool TextCapture::offered() {
    try {
        return m_host.clipboard.hasFormat(host::ClipFormat::Text);
    } catch (const host::HostError&) {
        return false;
    }
}

TickStep TextCapture::run() {
    if (!offered())
        return TickStep::Continue;
    // A large text takes a while to take in (much of it goes on to the file meanwhile) and to
    // put on the disk: the window does not wait for it. The poll timer is paused while the
    // file may be open, and left as it was when nothing was written.
    const bool polling = m_pollTimer.isActive();
    m_pollTimer.stop();
    TextIntake intake = newIntake();
    Outcome outcome = Outcome::Nothing;
    try {
        outcome = takeInAndWrite(intake);
    } catch (const std::bad_alloc&) {
        // Not memory enough to write it out: not captured, and left on the clipboard.
        m_pollTimer.start();
        return TickStep::Refused;
    }
    if (outcome == Outcome::Nothing || outcome == Outcome::Known) {
        if (polling)
            m_pollTimer.start();
        return outcome == Outcome::Known ? TickStep::Known : TickStep::Continue;
    }
    // Remembered once it is in the file: a text that could not be written is offered to the
    // file the user chooses next.
    if (outcome == Outcome::NotWritten)
        return failed();
    captured(intake);
    m_pollTimer.start();
    return TickStep::Captured;
}

TickStep TextCapture::failed() {
    askToRetry(m_host, m_view, kFailureQuestion);
    // Deliberately taken on, not dropped: the text goes to the file chosen now, taken again
    // from the copy the tick holds (also when its owner has ended meanwhile). Without a file
    // chosen, or when the one chosen cannot be written either, the text is not captured: it
    // is left on the clipboard, to be pasted, and not remembered, since it is not in any file.
    // The clipboard does not offer that copy again, so the question does not come back for it.
    bool done = false;
    if (m_chooseTextFile()) {
        TextIntake again = newIntake();
        Outcome outcome = Outcome::Nothing;
        try {
            if (offered())
                outcome = takeInAndWrite(again);
        } catch (const std::bad_alloc&) {
        }
        done = outcome == Outcome::Known || outcome == Outcome::Written;
        if (outcome == Outcome::Written)
            captured(again);
    }
    m_pollTimer.start();
    // Written: the tick ends here, as after any failure question, and the next one takes the
    // rest of the copy (a picture beside the text) and empties the clipboard of it.
    return done ? TickStep::TickEnded : TickStep::Refused;
}
