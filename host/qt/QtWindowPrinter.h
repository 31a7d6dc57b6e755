#pragma once

#include "host/WindowPrinter.h"

#include <chrono>
#include <functional>
#include <memory>

namespace host {

// Prints on the system's default printer through CUPS: the window's image is drawn on a PDF
// page of the printer's default paper size, which goes to the printer's queue as a job of its
// own, and the job's fate is asked of the spooler. Qt would quietly write a PDF file when
// there is no printer at all; this never does.
//
// The window's image is taken here; the talk with the spooler (finding the default printer,
// sending the page) runs on a thread of its own, waited for `patience` at most while the event
// loop runs. A spooler that accepts connections and never answers would otherwise hold the
// whole program for minutes: past the patience the print fails, and further prints fail at
// once for as long as that talk still hangs.
class QtWindowPrinter final : public WindowPrinter {
public:
    explicit QtWindowPrinter(std::chrono::milliseconds patience = std::chrono::seconds(5));
    ~QtWindowPrinter() override;
    QtWindowPrinter(const QtWindowPrinter&) = delete;
    QtWindowPrinter& operator=(const QtWindowPrinter&) = delete;

    QString cannotPrint() override;
    QString printWindow(QWidget& window) override;

private:
    struct Talk;
    // Runs `work` on a thread of its own and waits for it, the event loop running; its
    // answer, or why there is none.
    QString talk(std::function<QString()> work);

    std::chrono::milliseconds m_patience;
    std::shared_ptr<Talk> m_pending; // one that has not answered within the patience
};

} // namespace host
