#include "capture/BitmapPrint.h"

#include "capture/CaptureView.h"
#include "capture/Form2.h"
#include "capture/PollTimer.h"
#include "host/Host.h"
#include "host/HostError.h"

#include <QImage>
#include <QTimer>

#include <new>

BitmapPrint::BitmapPrint(host::Host& host, CaptureView& view, PollTimer& pollTimer)
    : m_host(host), m_view(view), m_pollTimer(pollTimer) {}

BitmapPrint::~BitmapPrint() = default;

Form2& BitmapPrint::form2() {
    if (!m_form2) {
        m_form2 = std::make_unique<Form2>();
        QObject::connect(&m_form2->Timer1, &QTimer::timeout, [this] { watchdog(); });
    }
    return *m_form2;
}

TickStep BitmapPrint::run() {
    bool offered = false;
    try {
        offered = m_host.clipboard.hasFormat(host::ClipFormat::Bitmap);
    } catch (const host::HostError&) {
    }
    const TickStep step = offered ? print() : TickStep::Continue;
    // Polling on (left running as it is when it already runs: every idle tick passes here),
    // whatever became of the picture: the watchdog is only for a run that hangs.
    if (!m_pollTimer.isActive())
        m_pollTimer.start();
    if (m_form2)
        m_form2->Timer1.stop();
    return step;
}

TickStep BitmapPrint::print() {
    m_pollTimer.stop();
    Form2& window = form2();
    window.Timer1.start();
    // Nothing is shown, nor taken off the clipboard, for a page that cannot be printed.
    if (const QString why = m_host.printer.cannotPrint(); !why.isEmpty()) {
        m_view.showNotPrinted(why);
        return TickStep::Refused;
    }
    try {
        // One picture at a time, as when saving.
        m_view.setPicture(QImage());
        m_view.setPicture(m_host.clipboard.picture());
    } catch (const host::HostError&) {
        // A picture that cannot be read is no capture: it stays where it is.
        return TickStep::Refused;
    } catch (const std::bad_alloc&) {
        // Nor one too large for the memory left.
        return TickStep::Refused;
    }
    window.showPicture(m_view.picture());
    window.showCoveringScreen();
    m_view.repaintWindow();
    const QString failed = m_host.printer.printWindow(window);
    window.hide();
    if (!failed.isEmpty()) {
        // Not printed: the picture stays on the clipboard, to be printed or pasted later.
        m_view.showNotPrinted(failed);
        return TickStep::Refused;
    }
    // Printed: the tick empties the clipboard of it, as of any capture.
    return TickStep::Captured;
}

void BitmapPrint::watchdog() {
    m_pollTimer.start();
    if (m_form2)
        m_form2->hide();
}
