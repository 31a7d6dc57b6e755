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
// off while it prints; the print window's watchdog turns polling back on should a print run
// hang, the last resort: a run that ends, printed or not, turns it on itself.
//
// Deliberately, a picture is taken off the clipboard only once its page has been taken by
// the print service: one that cannot be printed (no printer, a queue that refuses it, a
// printer error) stays on the clipboard, and the main window's status says why.
class BitmapPrint final {
public:
    BitmapPrint(host::Host& host, CaptureView& view, PollTimer& pollTimer);
    ~BitmapPrint();

    // One run of the print routine. Captured when the clipboard's bitmap was printed (the
    // tick empties the clipboard of it then), Refused when it was not (it stays on the
    // clipboard), Continue when there was no bitmap to print.
    TickStep run();
    // The watchdog's tick.
    void watchdog();

    // The print window, once the first bitmap has been printed (nullptr before).
    Form2* printWindow() const { return m_form2.get(); }

private:
    Form2& form2();
    TickStep print();

    host::Host& m_host;
    CaptureView& m_view;
    PollTimer& m_pollTimer;
    std::unique_ptr<Form2> m_form2;
};
