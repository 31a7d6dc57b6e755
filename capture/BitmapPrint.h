#pragma once

#include "capture/TickStep.h"

#include <memory>

class CaptureView;
class Form2;
class PollTimer;
namespace host {
struct Host;
}

// Prints the clipboard's bitmap as one page through the print window. The poll timer is
// off while it prints; the print window's watchdog turns polling back on when a run is
// cut short by a failure, which is never reported.
class BitmapPrint final {
public:
    BitmapPrint(host::Host& host, CaptureView& view, PollTimer& pollTimer);
    ~BitmapPrint();

    // One run of the print routine. TickEnded when it took the clipboard's bitmap and so has
    // emptied the clipboard itself, before printing (also when the printing then failed):
    // whatever is on the clipboard afterwards was put there while it printed. Continue
    // when there was no bitmap to print.
    TickStep run();
    // The watchdog's tick.
    void watchdog();

    // The print window, once the first bitmap has been printed (nullptr before).
    Form2* printWindow() const { return m_form2.get(); }

private:
    Form2& form2();

    host::Host& m_host;
    CaptureView& m_view;
    PollTimer& m_pollTimer;
    std::unique_ptr<Form2> m_form2;
};
