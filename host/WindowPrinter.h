#pragma once

#include <QString>

class QWidget;

namespace host {

// Printing a window: the image of its client area, as shown on screen, as one page on the
// default printer. Both calls let the event loop run while they wait for the print service, so
// the windows stay live (a timer's tick or a second copy meanwhile is an ordinary event), and
// both wait a bounded time: a print service that does not answer is a reason not to print.
class WindowPrinter {
public:
    virtual ~WindowPrinter() = default;
    // Why no page can be printed now (no default printer, one that does not take jobs or is
    // stopped, no print service), in a few words; empty when one can.
    virtual QString cannotPrint() = 0;
    // Prints the window's image as one page and returns once the print service has taken the
    // job: empty then, otherwise why it did not (the queue refused it, the printer failed),
    // in a few words.
    virtual QString printWindow(QWidget& window) = 0;
};

} // namespace host
