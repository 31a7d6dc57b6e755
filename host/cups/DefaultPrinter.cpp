#include "host/cups/DefaultPrinter.h"

#include <QTemporaryFile>

#include <cups/cups.h>

#include <cstring>

namespace host::cups {
namespace {

QString option(const cups_dest_t& dest, const char* name) {
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}

QString lastError() {
    const char* text = cupsLastErrorString();
    return text && *text ? QString::fromUtf8(text) : QStringLiteral("no reason given");
}

// The paper named by the printer's "media-default" (PWG names such as iso_a4_210x297mm or
// na_letter_8.5x11in); A4 when it names none that is known here.
QPageSize paperOf(const QString& media) {
    const struct {
        const char* prefix;
        QPageSize::PageSizeId id;
    } known[] = {{"na_letter", QPageSize::Letter},
                 {"na_legal", QPageSize::Legal},
                 {"iso_a3", QPageSize::A3},
                 {"iso_a5", QPageSize::A5},
                 {"iso_a4", QPageSize::A4}};
    for (const auto& k : known)
        if (media.startsWith(QLatin1String(k.prefix)))
            return QPageSize(k.id);
    return QPageSize(QPageSize::A4);
}

} // namespace

std::optional<DefaultPrinter> defaultPrinter(QString& why) {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) {
        // None, or no spooler to ask: which, a connection of its own tells.
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                    1, 5000, nullptr);
        why = http ? QStringLiteral("no default printer") : QStringLiteral("no print service");
        if (http)
            httpClose(http);
        return std::nullopt;
    }
    const DefaultPrinter printer{QString::fromUtf8(dest->name),
                                 paperOf(option(*dest, "media-default"))};
    const bool takesJobs = option(*dest, "printer-is-accepting-jobs") != QLatin1String("false");
    const bool stopped = option(*dest, "printer-state") == QLatin1String("5");
    cupsFreeDests(1, dest);
    if (takesJobs && !stopped)
        return printer;
    why = (takesJobs ? QStringLiteral("printer %1 is stopped")
                     : QStringLiteral("printer %1 takes no jobs"))
              .arg(printer.name);
    return std::nullopt;
}

QString printPdf(const QString& printer, const QByteArray& pdf, const QString& title) {
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return QStringLiteral("the page could not be written for the printer");
    const QByteArray name = printer.toUtf8();
    cups_option_t* options = nullptr;
    int count = cupsAddOption("document-format", "application/pdf", 0, &options);
    const int job = cupsPrintFile(name.constData(), QFile::encodeName(file.fileName()).constData(),
                                  title.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0)
        return QStringLiteral("printer %1 refused the page (%2)").arg(printer, lastError());

    // Taken: unless the queue has dropped it at once (a filter that fails, a job cancelled).
    cups_job_t* jobs = nullptr;
    const int listed =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 1, CUPS_WHICHJOBS_ALL);
    QString why;
    for (int i = 0; i < listed; ++i)
        if (jobs[i].id == job &&
            (jobs[i].state == IPP_JSTATE_ABORTED || jobs[i].state == IPP_JSTATE_CANCELED))
            why = QStringLiteral("printer %1 dropped the page").arg(printer);
    cupsFreeJobs(listed, jobs);
    return why;
}

} // namespace host::cups
