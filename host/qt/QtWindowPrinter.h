#pragma once

#include "host/WindowPrinter.h"

#include <chrono>
#include <memory>

namespace host {

// Prints through Qt's print support on the system's default printer (CUPS here). Qt
// would quietly write a PDF file when there is no printer at all; this never does.
//
// The window's image is taken here; the talk with the spooler (finding the default
// printer, sending the page) runs on a thread of its own, waited for `patience` at most. A
// spooler that accepts connections and never answers would otherwise hold the whole
// program for minutes: past the patience the print fails, and further prints fail at once
// for as long as that job still hangs.
class QtWindowPrinter final : public WindowPrinter {
public:
    explicit QtWindowPrinter(std::chrono::milliseconds patience = std::chrono::seconds(5));
    ~QtWindowPrinter() override;
    QtWindowPrinter(const QtWindowPrinter&) = delete;
    QtWindowPrinter& operator=(const QtWindowPrinter&) = delete;

    void printWindow(QWidget& window) override;

private:
    struct Job;
    std::chrono::milliseconds m_patience;
    std::shared_ptr<Job> m_pending;
};

} // namespace host
