#include "capture/ClipboardWatcher.h"

#include "capture/CaptureView.h"
#include "capture/PollTimer.h"
#include "host/Clipboard.h"
#include "host/HostError.h"

ClipboardWatcher::ClipboardWatcher(host::Clipboard& clipboard, CaptureView& view,
                                   PollTimer& pollTimer, Steps steps)
    : m_clipboard(clipboard), m_view(view), m_pollTimer(pollTimer), m_steps(std::move(steps)) {
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    QObject::connect(&m_soon, &QTimer::timeout, [this] {
        if (!waitsForThePoll())
            tick();
    });
    QObject::connect(&m_pollTimer, &PollTimer::started, [this] { pollTimerStarted(); });
    m_clipboard.onNewOwner([this] { newOwner(); });
}

void ClipboardWatcher::begin() {
    m_begun = true;
    settle();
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
        return; // paused: its first tick once it runs again takes the new owner
    if (!waitsForThePoll())
        run();
}

void ClipboardWatcher::optionChanged() {
    if (m_begun && !m_inTick && m_pollTimer.isActive() && !m_pollTimer.needed())
        tickSoon();
}

bool ClipboardWatcher::waitsForThePoll() {
    return m_quiet && m_clipboard.ownerRetook();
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
    const bool met = m_clipboard.owned();
    m_clipboard.beginRound();
    const bool found = poll();
    m_quiet = met && !found;
    leave.flag = false;

    settle();
    if (m_again) {
        m_again = false;
        if (m_pollTimer.isActive())
            tickSoon();
    }
}

bool ClipboardWatcher::poll() {
    const TickStep text = m_steps.takeText ? m_steps.takeText() : TickStep::Continue;
    if (text == TickStep::TickEnded)
        return true;
    bool found = text == TickStep::Captured;

    const OutputOption option = m_view.outputOption();
    if (savesBitmaps(option) && m_steps.saveBitmap) {
        bool offered = false;
        try {
            offered = m_clipboard.hasFormat(host::ClipFormat::Bitmap);
        } catch (const host::HostError&) {
        }
        found = found || offered;
        if (offered && m_steps.saveBitmap() == TickStep::TickEnded)
            return true;
    }
    if (printsBitmaps(option) && m_steps.printBitmap &&
        m_steps.printBitmap() == TickStep::TickEnded)
        return true;

    try {
        m_clipboard.clear();
    } catch (const host::HostError&) {
    }
    return found;
}

void ClipboardWatcher::settle() {
    m_pollTimer.setNeeded(!m_clipboard.followsOwner() || m_clipboard.owned());
}

void ClipboardWatcher::pollTimerStarted() {
    // A start within a tick (the text append) is settled when the tick is over.
    if (!m_begun || m_inTick)
        return;
    settle();
    // Nothing owns the clipboard, so the timer sleeps; its first tick would have met an empty
    // clipboard, and what such a tick leaves (the print window's watchdog off, when printing)
    // is left now.
    if (!m_pollTimer.needed())
        tickSoon();
}
