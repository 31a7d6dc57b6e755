#pragma once

class QWidget;

namespace host {

// Printing a window: the image of its client area, as shown on screen, as one page on the
// default printer, and the job ended. Raises HostError (printer error) when there is no
// default printer or the printer fails.
class WindowPrinter {
public:
    virtual ~WindowPrinter() = default;
    virtual void printWindow(QWidget& window) = 0;
};

} // namespace host
