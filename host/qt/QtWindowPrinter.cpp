#include "host/qt/QtWindowPrinter.h"

#include "host/HostError.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace host {

namespace {

// The image as one page on the default printer, the job ended; false when there is no
// default printer or the job fails. Painting on a printer is allowed off the GUI thread.
bool printPage(const QImage& image, const QString& documentName) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() || info.printerName().isEmpty())
        return false;

    QPrinter printer(info, QPrinter::HighResolution);
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty())
        return false;
    printer.setDocName(documentName);

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The whole client area on the page, as large as fits, its proportions kept.
    const QRect page = painter.viewport();
    QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(page.topLeft(), fitted), image);
    // The job goes to the spooler as the painter ends. Qt does not report a queue that
    // refuses it then (one that no longer accepts jobs): such a page is lost unseen, and
    // the print counts as done.
    return painter.end() && printer.printerState() != QPrinter::Error;
}

} // namespace

// One print on its way to the spooler, shared by the printing thread and the printer.
struct QtWindowPrinter::Job {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool printed = false;
};

QtWindowPrinter::QtWindowPrinter(std::chrono::milliseconds patience) : m_patience(patience) {}

// A job still hanging keeps its thread; it ends with the program.
QtWindowPrinter::~QtWindowPrinter() = default;

void QtWindowPrinter::printWindow(QWidget& window) {
    if (m_pending) {
        std::lock_guard lock(m_pending->mutex);
        if (!m_pending->done)
            throw HostError(ErrorNumber::PrinterError);
    }
    m_pending.reset();

    QImage image = window.grab().toImage();
    QString name =
        window.windowTitle().trimmed().isEmpty() ? QStringLiteral("capture") : window.windowTitle();
    auto job = std::make_shared<Job>();
    std::thread([job, image = std::move(image), name = std::move(name)] {
        const bool printed = printPage(image, name);
        std::lock_guard lock(job->mutex);
        job->printed = printed;
        job->done = true;
        job->finished.notify_all();
    }).detach();

    std::unique_lock lock(job->mutex);
    if (!job->finished.wait_for(lock, m_patience, [&] { return job->done; })) {
        m_pending = job;
        throw HostError(ErrorNumber::PrinterError);
    }
    if (!job->printed)
        throw HostError(ErrorNumber::PrinterError);
}

} // namespace host
