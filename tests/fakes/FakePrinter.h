#pragma once

#include "host/HostError.h"
#include "host/WindowPrinter.h"

#include <QImage>
#include <QList>

#include <functional>
#include <optional>

namespace host {

// A printer that keeps the image of every window it was given, or fails when told to.
class FakePrinter final : public WindowPrinter {
public:
    QList<QImage> pages;
    std::optional<ErrorNumber> failWith;
    // Runs as printing starts, to look at the program at that moment.
    std::function<void(QWidget&)> during;

    void printWindow(QWidget& window) override;
};

} // namespace host
