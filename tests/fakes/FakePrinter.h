#pragma once

#include "host/WindowPrinter.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

namespace host {

// A printer that keeps the image of every window it was given, or says it cannot print or
// refuses the page when told to.
class FakePrinter final : public WindowPrinter {
public:
    QList<QImage> pages;
    // Why no page can be printed now; empty: one can.
    QString cannot;
    // Why the page is refused once printing has started; empty: it is taken.
    QString refuses;
    // Runs as printing starts, to look at the program at that moment.
    std::function<void(QWidget&)> during;
    int asked = 0; // how often it was asked whether it can print

    QString cannotPrint() override;
    QString printWindow(QWidget& window) override;
};

} // namespace host
