#include "host/qt/QtWindowPrinter.h"

#include "host/cups/DefaultPrinter.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>
#include <QWidget>

#include <mutex>
#include <thread>

namespace host {

namespace {

// The image on one PDF page of `paper`, as large as fits, its proportions kept.
QByteArray pageOf(const QImage& image, const QPageSize& paper, const QString& title) {
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("CAPTORIX"));
        writer.setPageSize(paper);
        writer.setResolution(300);
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        const QRect page = painter.viewport();
        const QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(page.topLeft(), fitted), image);
        if (!painter.end())
            return {};
    }
    return pdf;
}

} // namespace

// One talk with the spooler, shared by its thread and the waiting printer.
struct QtWindowPrinter::Talk {
    std::mutex mutex;
    bool done = false;
    QString answer;
};

QtWindowPrinter::QtWindowPrinter(std::chrono::milliseconds patience) : m_patience(patience) {}

// A talk still hanging keeps its thread; it ends with the program.
QtWindowPrinter::~QtWindowPrinter() = default;

QString QtWindowPrinter::talk(std::function<QString()> work) {
    if (m_pending) {
        std::lock_guard lock(m_pending->mutex);
        if (!m_pending->done)
            return QStringLiteral("the print service has not answered since");
    }
    m_pending.reset();

    auto talk = std::make_shared<Talk>();
    std::thread([talk, work = std::move(work)] {
        QString answer = work();
        std::lock_guard lock(talk->mutex);
        talk->answer = std::move(answer);
        talk->done = true;
    }).detach();

    // The event loop runs meanwhile; the answer is looked for every few milliseconds.
    QEventLoop loop;
    QTimer look;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        std::lock_guard lock(talk->mutex);
        if (talk->done || waited.elapsed() >= m_patience.count())
            loop.quit();
    });
    look.start(5);
    loop.exec();
    std::lock_guard lock(talk->mutex);
    if (!talk->done) {
        m_pending = talk;
        return QStringLiteral("the print service does not answer");
    }
    return talk->answer;
}

QString QtWindowPrinter::cannotPrint() {
    return talk([] {
        QString why;
        cups::defaultPrinter(why);
        return why;
    });
}

QString QtWindowPrinter::printWindow(QWidget& window) {
    QImage image = window.grab().toImage();
    QString title =
        window.windowTitle().trimmed().isEmpty() ? QStringLiteral("capture") : window.windowTitle();
    return talk([image = std::move(image), title = std::move(title)] {
        QString why;
        const std::optional<cups::DefaultPrinter> printer = cups::defaultPrinter(why);
        if (!printer)
            return why;
        const QByteArray pdf = pageOf(image, printer->paper, title);
        if (pdf.isEmpty())
            return QStringLiteral("the page could not be drawn");
        return cups::printPdf(printer->name, pdf, title);
    });
}

} // namespace host
