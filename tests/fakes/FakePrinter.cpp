#include "tests/fakes/FakePrinter.h"

#include <QWidget>

namespace host {

QString FakePrinter::cannotPrint() {
    ++asked;
    return cannot;
}

QString FakePrinter::printWindow(QWidget& window) {
    if (during)
        during(window);
    if (!refuses.isEmpty())
        return refuses;
    pages.append(window.grab().toImage());
    return {};
}

} // namespace host
