#include "capture/BitmapPrint.h"

#include "capture/CaptureView.h"
#include "capture/Form2.h"
#include "capture/PollTimer.h"
#include "host/Host.h"
#include "host/HostError.h"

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

namespace {

TickStep ended(bool emptied) {
    return emptied ? TickStep::TickEnded : TickStep::Continue;
}

} // namespace

TickStep BitmapPrint::run() {
    bool offered = false;
    try {
        offered = m_host.clipboard.hasFormat(host::ClipFormat::Bitmap);
    } catch (const host::HostError&) {
    }
    bool emptied = false;
    if (offered) {
        try {
            m_pollTimer.stop();
            Form2& window = form2();
            window.Timer1.start();
            // One picture at a time, as when saving.
            m_view.setPicture(QImage());
            m_view.setPicture(m_host.clipboard.picture());
            // Emptied before printing starts: each bitmap is printed at most once.
            m_host.clipboard.clear();
            emptied = true;
            window.showPicture(m_view.picture());
            window.showCoveringScreen();
            m_view.repaintWindow();
            m_host.printer.printWindow(window);
            window.hide();
        } catch (const host::HostError&) {
            // Cut short, silently: polling stays off until the watchdog's next tick.
            return ended(emptied);
        } catch (const std::bad_alloc&) {
            // The same when memory runs out for the picture.
            return ended(emptied);
        }
    }
    // Polling on (left running as it is when it already runs: every idle tick passes here).
    if (!m_pollTimer.isActive())
        m_pollTimer.start();
    if (m_form2)
        m_form2->Timer1.stop();
    return ended(emptied);
}

void BitmapPrint::watchdog() {
    m_pollTimer.start();
    if (m_form2)
        m_form2->hide();
}
