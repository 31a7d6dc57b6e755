#pragma once

#include <QByteArray>
#include <QPageSize>
#include <QString>

#include <optional>

namespace host::cups {

// The default printer as the CUPS spooler knows it now (LPDEST, PRINTER, the user's and the
// system's default), asked afresh each time. Each call talks to the spooler and may wait for
// it: call it off the window's thread.
struct DefaultPrinter {
    QString name;
    QPageSize paper; // the printer's default paper
};

// The default printer when it can take a page now; otherwise none, and why not in `why` (no
// default printer, no spooler, one that takes no jobs or is stopped).
std::optional<DefaultPrinter> defaultPrinter(QString& why);

// Sends `pdf` (one page) to the printer named as a job titled `title`; empty once the spooler
// has taken the job and not dropped it, otherwise why not.
QString printPdf(const QString& printer, const QByteArray& pdf, const QString& title);

} // namespace host::cups
