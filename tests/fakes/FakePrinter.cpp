#include "tests/fakes/FakePrinter.h"

#include <QWidget>

namespace host {

void FakePrinter::printWindow(QWidget& window) {
    if (during)
        during(window);
    if (failWith)
        throw HostError(*failWith);
    pages.append(window.grab().toImage());
}

} // namespace host
