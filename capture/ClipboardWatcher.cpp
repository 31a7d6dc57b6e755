#include "capture/ClipboardWatcher.h"

#include "capture/CaptureView.h"
#include "capture/TextCapture.h"
#include "host/Clipboard.h"
#include "host/HostError.h"

ClipboardWatcher::ClipboardWatcher(host::Clipboard& clipboard, CaptureView& view, TextCapture& text,
                                   Steps steps)
    : m_clipboard(clipboard), m_view(view), m_text(text), m_steps(std::move(steps)) {}

void ClipboardWatcher::tick() {
    if (m_inTick)
        return;
    m_inTick = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inTick};
    poll();
}

void ClipboardWatcher::poll() {
    if (m_text.run() == TickStep::TickEnded)
        return;

    const OutputOption option = m_view.outputOption();
    if (savesBitmaps(option) && m_steps.saveBitmap) {
        bool offered = false;
        try {
            offered = m_clipboard.hasFormat(host::ClipFormat::Bitmap);
        } catch (const host::HostError&) {
        }
        if (offered && m_steps.saveBitmap() == TickStep::TickEnded)
            return;
    }
    if (printsBitmaps(option) && m_steps.printBitmap && m_steps.printBitmap())
        return;

    try {
        m_clipboard.clear();
    } catch (const host::HostError&) {
    }
}
