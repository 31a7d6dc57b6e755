#include "capture/ClipboardWatcher.h"

#include "capture/CaptureView.h"
#include "capture/PollTimer.h"
#include "host/Clipboard.h"
#include "host/HostError.h"

#include <QImage>

ClipboardWatcher::ClipboardWatcher(host::Clipboard& clipboard, CaptureView& view,
                                   PollTimer& pollTimer, CaptureHistory& history, Steps steps)
    : m_clipboard(clipboard), m_view(view), m_pollTimer(pollTimer), m_steps(std::move(steps)),
      m_history(history) {
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    QObject::connect(&m_soon, &QTimer::timeout, [this] { tick(); });
    QObject::connect(&m_pollTimer, &PollTimer::started, [this] { pollTimerStarted(); });
    m_clipboard.onNewOwner([this] { newOwner(); });
}

void ClipboardWatcher::begin() {
    m_begun = true;
    settle();
    if (m_clipboard.followsOwner() && m_clipboard.owned() && m_pollTimer.isActive())
        tickSoon();
}

void ClipboardWatcher::tick() {
    if (!m_begun)
        return;
    if (m_inTick) {
        m_again = true;
        return;
    }
    run();
}

void ClipboardWatcher::newOwner() {
    if (!m_begun)
        return;
    m_pollTimer.setNeeded(true);
    if (m_inTick) {
        m_again = true;
        return;
    }
    if (!m_pollTimer.isActive())
        return; // paused: its first tick once it runs again takes the copy
    run();
}

void ClipboardWatcher::optionChanged() {
    if (m_begun && !m_inTick && m_pollTimer.isActive() && !m_pollTimer.needed())
        tickSoon();
}

void ClipboardWatcher::tickSoon() {
    m_soon.start();
}

void ClipboardWatcher::run() {
    m_inTick = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inTick};
    m_clipboard.beginRound();
    poll();
    // No decoded picture is kept once it has been saved and printed: the next one may be
    // far away, and a large one holds hundreds of megabytes.
    m_view.setPicture(QImage());
    leave.flag = false;

    settle();
    // The copies that came meanwhile, one tick each, in order.
    const bool more = m_clipboard.followsOwner() && m_clipboard.owned();
    if (m_again || more) {
        m_again = false;
        if (m_pollTimer.isActive())
            tickSoon();
    }
}

void ClipboardWatcher::poll() {
    switch (m_clipboard.putBack()) {
    case host::PutBack::AfterStart:
        // What a keeper held before the start, put back once the start had emptied the
        // clipboard: nothing from before the start is ever captured, not even when the keeper
        // puts it back again later, after a capture (one that had not yet taken the newer
        // copy into its history when the clipboard was emptied does so).
        noteWhatItHolds();
        endRound(false);
        return;
    case host::PutBack::AfterCapture:
        if (holdsOnlyKnown()) {
            endRound(false);
            return;
        }
        break;
    case host::PutBack::No:
        break;
    }

    const TickStep text = m_steps.takeText ? m_steps.takeText() : TickStep::Continue;
    if (text == TickStep::TickEnded)
        return;
    if (text == TickStep::Refused) {
        endRound(false);
        return;
    }
    bool captured = text == TickStep::Captured;

    const OutputOption option = m_view.outputOption();
    if (savesBitmaps(option) && m_steps.saveBitmap) {
        bool offered = false;
        try {
            offered = m_clipboard.hasFormat(host::ClipFormat::Bitmap);
        } catch (const host::HostError&) {
        }
        if (offered) {
            const TickStep saved = m_steps.saveBitmap();
            if (saved == TickStep::TickEnded)
                return;
            if (saved == TickStep::Captured) {
                captured = true;
                m_history.notePicture(m_view.picture());
            }
        }
    }
    if (printsBitmaps(option) && m_steps.printBitmap) {
        const TickStep printed = m_steps.printBitmap();
        // A picture not printed stays on the clipboard, also when it has been saved.
        if (printed == TickStep::Refused) {
            endRound(false);
            return;
        }
        if (printed == TickStep::Captured) {
            captured = true;
            m_history.notePicture(m_view.picture());
        }
    }

    // A repeat of the text captured last is emptied as a capture would be.
    try {
        if (captured || text == TickStep::Known)
            endRound(true);
        else
            endRound(false);
    } catch (const host::HostError&) {
    }
}

void ClipboardWatcher::endRound(bool empty) {
    // The round's picture is let go of first, so that the copy, let go of last, takes it with
    // it: a large one is given back where the window does not wait for it.
    m_view.setPicture(QImage());
    if (empty)
        m_clipboard.clear();
    else
        m_clipboard.release();
}

void ClipboardWatcher::noteWhatItHolds() {
    try {
        if (m_clipboard.hasFormat(host::ClipFormat::Text))
            m_history.noteText(m_clipboard.text());
    } catch (const host::HostError&) {
    }
    try {
        if (m_clipboard.hasFormat(host::ClipFormat::Bitmap))
            m_history.notePicture(m_clipboard.picture());
    } catch (const host::HostError&) {
    }
}

bool ClipboardWatcher::holdsOnlyKnown() {
    bool offered = false;
    try {
        if (m_clipboard.hasFormat(host::ClipFormat::Text)) {
            offered = true;
            if (!m_history.findText(m_clipboard.text()))
                return false;
        }
    } catch (const host::HostError&) {
    }
    try {
        if (m_clipboard.hasFormat(host::ClipFormat::Bitmap)) {
            offered = true;
            if (!m_history.findPicture(m_clipboard.picture()))
                return false;
        }
    } catch (const host::HostError&) {
        // A picture that cannot be read is no capture either way.
    }
    return offered;
}

void ClipboardWatcher::settle() {
    m_pollTimer.setNeeded(!m_clipboard.followsOwner() || m_clipboard.owned());
}

void ClipboardWatcher::pollTimerStarted() {
    // A start within a tick (the text append) is settled when the tick is over.
    if (!m_begun || m_inTick)
        return;
    settle();
    // No copy waits, so the timer sleeps; its first tick would have met an empty clipboard,
    // and what such a tick leaves (the print window's watchdog off, when printing) is left
    // now.
    if (!m_pollTimer.needed())
        tickSoon();
}
