#pragma once

#include "host/WindowPrinter.h"

namespace host {

// Prints through Qt's print support on the system's default printer (CUPS here). Qt
// would quietly write a PDF file when there is no printer at all; this never does.
class QtWindowPrinter final : public WindowPrinter {
public:
    void printWindow(QWidget& window) override;
};

} // namespace host
