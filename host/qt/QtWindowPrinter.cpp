#include "host/qt/QtWindowPrinter.h"

#include "host/HostError.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

namespace host {

void QtWindowPrinter::printWindow(QWidget& window) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() || info.printerName().isEmpty())
        throw HostError(ErrorNumber::PrinterError);

    QPrinter printer(info, QPrinter::HighResolution);
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty())
        throw HostError(ErrorNumber::PrinterError);
    printer.setDocName(window.windowTitle().trimmed().isEmpty() ? QStringLiteral("capture")
                                                                : window.windowTitle());

    const QImage image = window.grab().toImage();
    QPainter painter;
    if (!painter.begin(&printer))
        throw HostError(ErrorNumber::PrinterError);
    // The whole client area on the page, as large as fits, its proportions kept.
    const QRect page = painter.viewport();
    QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(page.topLeft(), fitted), image);
    // The job goes to the spooler as the painter ends. Qt does not report a queue that
    // refuses it then (one that no longer accepts jobs): such a page is lost unseen, and
    // the print counts as done.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw HostError(ErrorNumber::PrinterError);
}

} // namespace host
