// The report of one benchmark run: reads the drivers' results files, prints one table (each
// measure: the program's figure, the reference's, the ratio, the bar and whether it is met)
// and writes the same as one JSON file, with the latency histogram as a PNG beside it.
//
//   report --in FOLDER [--json FILE] [--histogram FILE] [--expect DRIVER]... [--gbench FILE]...
//          [--info key=value]... [--strict]
//
// Exits 1 when a results file cannot be read or a driver wrote none (with --strict also when
// a measure, or the reference beside it, was not taken for any reason but a missing tool; a
// measure that does not apply is neither); a bar that is not met is a finding, not a failure.
#include "bench/report/Histogram.h"
#include "bench/support/Stats.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSysInfo>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace {

QString figure(double value, const QString& unit) {
    // Counts are whole numbers.
    if (unit.isEmpty() && value == std::floor(value) && std::fabs(value) < 1e9)
        return QString::number(static_cast<qint64>(value));
    const double magnitude = std::fabs(value);
    const int decimals = magnitude >= 100 ? 1 : magnitude >= 10 ? 2 : 3;
    QString text = QString::number(value, 'f', decimals);
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

struct Row {
    QString measure, program, reference, ratio, bar, result, others;
};

// A median with the smallest and largest of its rounds after it, when the driver gave them.
QString withSpread(const QJsonObject& m, const QString& side, const QString& unit) {
    const double value = m.value(side).toDouble();
    const QString min = side + QStringLiteral("_min"), max = side + QStringLiteral("_max");
    if (!m.contains(min))
        return figure(value, unit);
    return QStringLiteral("%1 [%2-%3]")
        .arg(figure(value, unit), figure(m.value(min).toDouble(), QString()),
             figure(m.value(max).toDouble(), QString()));
}

// Judges one measure; fills the row and the measure's JSON with ratio, met and status.
Row judge(QJsonObject& m) {
    const QJsonObject bar = m.value(QStringLiteral("bar")).toObject();
    const QString unit = m.value(QStringLiteral("unit")).toString();
    Row row{m.value(QStringLiteral("title")).toString(),  {}, {}, {},
            bar.value(QStringLiteral("text")).toString(), {}, {}};
    if (row.bar.isEmpty())
        row.bar = QStringLiteral("-");
    const QString referenceName = m.value(QStringLiteral("reference_name")).toString();
    if (m.contains(QStringLiteral("unavailable"))) {
        const bool notApplicable = m.value(QStringLiteral("not_applicable")).toBool();
        row.program = row.reference = row.ratio = QStringLiteral("-");
        row.result = (notApplicable ? QStringLiteral("not applicable: ")
                                    : QStringLiteral("not measured: ")) +
                     m.value(QStringLiteral("unavailable")).toString();
        m.insert(QStringLiteral("status"),
                 notApplicable ? QStringLiteral("not applicable") : QStringLiteral("not measured"));
        return row;
    }
    const double program = m.value(QStringLiteral("program")).toDouble();
    const bool hasReference = m.contains(QStringLiteral("reference"));
    const double reference = m.value(QStringLiteral("reference")).toDouble();
    const bool ratioKnown = hasReference && reference != 0;
    const double ratio = ratioKnown ? program / reference : 0;
    const QString referenceMissing = m.value(QStringLiteral("reference_unavailable")).toString();
    row.program = withSpread(m, QStringLiteral("program"), unit);
    // Further references: the program's ratio to each.
    QStringList others;
    for (const QJsonValue& v : m.value(QStringLiteral("others")).toArray()) {
        const QJsonObject o = v.toObject();
        const double value = o.value(QStringLiteral("value")).toDouble();
        others.push_back(
            QStringLiteral("%1 %2: %3x")
                .arg(o.value(QStringLiteral("name")).toString(), figure(value, unit),
                     value != 0 ? QString::number(program / value, 'f', 2) : QStringLiteral("-")));
    }
    row.others = others.join(QStringLiteral("; "));
    row.reference =
        hasReference ? withSpread(m, QStringLiteral("reference"), unit) + QStringLiteral(" (") +
                           referenceName + QLatin1Char(')')
        : referenceMissing.isEmpty()
            ? QStringLiteral("-")
            : QStringLiteral("- (%1 not measured: %2)").arg(referenceName, referenceMissing);
    row.ratio =
        ratioKnown ? QString::number(ratio, 'f', 2) + QLatin1Char('x') : QStringLiteral("-");
    if (ratioKnown)
        m.insert(QStringLiteral("ratio"), ratio);

    const QString kind = bar.value(QStringLiteral("kind")).toString();
    const double limit = bar.value(QStringLiteral("limit")).toDouble();
    std::optional<bool> met;
    if (kind == QLatin1String("ratio_at_most") && ratioKnown)
        met = ratio <= limit;
    else if (kind == QLatin1String("ratio_below") && ratioKnown)
        met = ratio < limit;
    else if (kind == QLatin1String("value_at_most"))
        met = program <= limit;
    else if (kind == QLatin1String("value_at_least"))
        met = program >= limit;
    else if (kind == QLatin1String("difference_at_most"))
        met = program - reference <= limit;
    if (!met) {
        row.result = kind == QLatin1String("none") ? QStringLiteral("reported")
                     : !referenceMissing.isEmpty()
                         ? QStringLiteral("not judged: no %1 figure").arg(referenceName)
                         : QStringLiteral("no ratio: reference is 0");
        m.insert(QStringLiteral("status"),
                 kind == QLatin1String("none") || referenceMissing.isEmpty()
                     ? QStringLiteral("reported")
                     : QStringLiteral("not judged"));
    } else {
        row.result = *met ? QStringLiteral("met") : QStringLiteral("NOT MET");
        m.insert(QStringLiteral("met"), *met);
        m.insert(QStringLiteral("status"),
                 *met ? QStringLiteral("met") : QStringLiteral("not met"));
    }
    if (kind == QLatin1String("difference_at_most"))
        row.ratio = figure(program - reference, unit) + QStringLiteral(" more");
    return row;
}

void printTable(const QList<Row>& rows, const QList<QString>& notes) {
    const QList<QString> heads{QStringLiteral("Measure"),      QStringLiteral("CAPTORIX"),
                               QStringLiteral("Reference"),    QStringLiteral("Ratio"),
                               QStringLiteral("Target"),       QStringLiteral("Result"),
                               QStringLiteral("Beside others")};
    QList<int> width;
    for (const QString& h : heads)
        width.push_back(int(h.size()));
    auto cells = [](const Row& r) {
        return QList<QString>{r.measure, r.program, r.reference, r.ratio,
                              r.bar,     r.result,  r.others};
    };
    for (const Row& r : rows) {
        const auto c = cells(r);
        for (int i = 0; i < c.size() - 1; ++i)
            width[i] = std::max(width[i], int(c[i].size()));
    }
    auto line = [&](const QList<QString>& c) {
        QString out;
        for (int i = 0; i < c.size(); ++i)
            out += i + 1 < c.size() ? c[i].leftJustified(width[i]) + QStringLiteral("  ") : c[i];
        std::printf("%s\n", qPrintable(out));
    };
    line(heads);
    QList<QString> rule;
    for (int w : width)
        rule.push_back(QString(w, QLatin1Char('-')));
    line(rule);
    for (const Row& r : rows)
        line(cells(r));
    for (const QString& note : notes)
        std::printf("%s\n", qPrintable(note));
}

// The figures of a Google Benchmark run (its JSON output) as measures with no bar: the real
// time of each benchmark, beside the benchmark its label names ("vs NAME") when it has one.
QJsonArray gbenchMeasures(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "report: cannot read %s\n", qPrintable(path));
        return {};
    }
    QHash<QString, QJsonObject> byName;
    QList<QJsonObject> runs;
    for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll())
                                   .object()
                                   .value(QStringLiteral("benchmarks"))
                                   .toArray()) {
        const QJsonObject b = v.toObject();
        if (b.value(QStringLiteral("run_type")).toString() != QLatin1String("iteration"))
            continue;
        byName.insert(b.value(QStringLiteral("name")).toString(), b);
        runs.push_back(b);
    }
    QJsonArray measures;
    for (const QJsonObject& b : runs) {
        const QString name = b.value(QStringLiteral("name")).toString();
        QJsonObject m{
            {QStringLiteral("id"), QStringLiteral("gbench_") + name},
            {QStringLiteral("title"), QStringLiteral("gbench ") + name},
            {QStringLiteral("unit"), b.value(QStringLiteral("time_unit")).toString()},
            {QStringLiteral("driver"), QFileInfo(path).completeBaseName()},
            {QStringLiteral("bar"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("none")}}}};
        if (b.value(QStringLiteral("error_occurred")).toBool()) {
            m.insert(QStringLiteral("unavailable"),
                     b.value(QStringLiteral("error_message")).toString());
            measures.push_back(m);
            continue;
        }
        m.insert(QStringLiteral("program"), b.value(QStringLiteral("real_time")).toDouble());
        const QString label = b.value(QStringLiteral("label")).toString();
        const QJsonObject reference = byName.value(label.mid(3));
        if (label.startsWith(QLatin1String("vs ")) && !reference.isEmpty() &&
            reference.value(QStringLiteral("time_unit")) == b.value(QStringLiteral("time_unit"))) {
            m.insert(QStringLiteral("reference"),
                     reference.value(QStringLiteral("real_time")).toDouble());
            m.insert(QStringLiteral("reference_name"), label.mid(3));
        }
        measures.push_back(m);
    }
    return measures;
}

std::vector<double> samples(const QJsonObject& details, const QString& key) {
    std::vector<double> v;
    for (const QJsonValue& x : details.value(key).toArray())
        v.push_back(x.toDouble());
    return v;
}

} // namespace

int main(int argc, char** argv) {
    // Drawing needs fonts, not a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOptions(
        {{QStringLiteral("in"), QStringLiteral("results folder"), QStringLiteral("dir")},
         {QStringLiteral("json"), QStringLiteral("JSON report"), QStringLiteral("file")},
         {QStringLiteral("histogram"), QStringLiteral("PNG"), QStringLiteral("file")},
         {QStringLiteral("expect"), QStringLiteral("driver that must have reported"),
          QStringLiteral("name")},
         {QStringLiteral("strict"),
          QStringLiteral("fail when a measure was not taken for any reason but a "
                         "missing tool")},
         {QStringLiteral("gbench"), QStringLiteral("Google Benchmark JSON output"),
          QStringLiteral("file")},
         {QStringLiteral("info"), QStringLiteral("key=value for the header"),
          QStringLiteral("pair")}});
    args.process(app);

    QJsonObject info{
        {QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("kernel"), QSysInfo::kernelVersion()},
        {QStringLiteral("cores"), QThread::idealThreadCount()}};
    for (const QString& pair : args.values(QStringLiteral("info")))
        info.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));

    bool complete = true;
    QJsonArray measures;
    QJsonObject drivers;
    QList<Row> rows;
    QList<QString> notes;
    QList<QString> noteTexts, noteTitles;
    const QDir in(args.value(QStringLiteral("in")));
    QStringList present;
    for (const QString& name : in.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(in.filePath(name));
        QJsonParseError error{};
        const QJsonDocument doc = file.open(QIODevice::ReadOnly)
                                      ? QJsonDocument::fromJson(file.readAll(), &error)
                                      : QJsonDocument();
        if (!doc.isObject()) {
            std::fprintf(stderr, "report: cannot read %s\n", qPrintable(file.fileName()));
            complete = false;
            continue;
        }
        const QJsonObject root = doc.object();
        const QString driver = root.value(QStringLiteral("driver")).toString();
        present.push_back(driver);
        drivers.insert(driver, root.value(QStringLiteral("details")));
        for (const QJsonValue& v : root.value(QStringLiteral("measures")).toArray()) {
            QJsonObject m = v.toObject();
            m.insert(QStringLiteral("driver"), driver);
            if (args.isSet(QStringLiteral("strict")) &&
                !m.value(QStringLiteral("not_applicable")).toBool()) {
                // What was not taken for a reason other than a missing tool: the measure, or
                // the reference beside it.
                QString why;
                if (m.contains(QStringLiteral("unavailable")) &&
                    !m.value(QStringLiteral("missing_tool")).toBool())
                    why = m.value(QStringLiteral("unavailable")).toString();
                else if (m.contains(QStringLiteral("reference_unavailable")) &&
                         !m.value(QStringLiteral("reference_missing_tool")).toBool())
                    why = m.value(QStringLiteral("reference_name")).toString() +
                          QStringLiteral(": ") +
                          m.value(QStringLiteral("reference_unavailable")).toString();
                if (!why.isEmpty()) {
                    std::fprintf(stderr, "report: %s not measured: %s\n",
                                 qPrintable(m.value(QStringLiteral("title")).toString()),
                                 qPrintable(why));
                    complete = false;
                }
            }
            rows.push_back(judge(m));
            // One line for each note, naming the measures it is about.
            const QString note = m.value(QStringLiteral("note")).toString();
            const QString title = m.value(QStringLiteral("title")).toString();
            if (!note.isEmpty()) {
                if (const qsizetype at = noteTexts.indexOf(note); at >= 0) {
                    noteTitles[at] += QStringLiteral("; ") + title;
                } else {
                    noteTexts.push_back(note);
                    noteTitles.push_back(title);
                }
            }
            measures.push_back(m);
        }
    }
    for (const QString& path : args.values(QStringLiteral("gbench"))) {
        const QJsonArray results = gbenchMeasures(path);
        if (results.isEmpty())
            complete = false;
        for (const QJsonValue& v : results) {
            QJsonObject m = v.toObject();
            rows.push_back(judge(m));
            measures.push_back(m);
        }
    }
    for (const QString& expected : args.values(QStringLiteral("expect"))) {
        if (!present.contains(expected)) {
            std::fprintf(stderr, "report: %s wrote no results\n", qPrintable(expected));
            rows.push_back({expected,
                            QStringLiteral("-"),
                            QStringLiteral("-"),
                            QStringLiteral("-"),
                            QStringLiteral("-"),
                            QStringLiteral("not measured: the driver failed"),
                            {}});
            measures.push_back(
                QJsonObject{{QStringLiteral("driver"), expected},
                            {QStringLiteral("status"), QStringLiteral("not measured")},
                            {QStringLiteral("unavailable"), QStringLiteral("the driver failed")}});
            complete = false;
        }
    }

    QString header = QStringLiteral("CAPTORIX benchmarks, %1")
                         .arg(info.value(QStringLiteral("date")).toString());
    for (auto it = info.begin(); it != info.end(); ++it)
        if (it.key() != QLatin1String("date"))
            header += QStringLiteral(", %1 %2").arg(it.key(), it.value().toVariant().toString());
    std::printf("%s\n\n", qPrintable(header));
    notes.push_back(QStringLiteral("\nNotes:"));
    for (qsizetype i = 0; i < noteTexts.size(); ++i)
        notes.push_back(QStringLiteral("  %1: %2").arg(noteTitles[i], noteTexts[i]));
    printTable(rows, notes);

    const QString histogram = args.value(QStringLiteral("histogram"));
    const QJsonObject latency = drivers.value(QStringLiteral("latency")).toObject();
    if (!histogram.isEmpty() && latency.contains(QStringLiteral("program_ms"))) {
        // The bar: the program's p99 at most 1.5 times the floor's.
        const std::vector<double> floor = samples(latency, QStringLiteral("reference_ms"));
        const double barMs = 1.5 * bench::quantile(floor, 0.99);
        if (bench::drawLatencyHistogram(
                samples(latency, QStringLiteral("program_ms")), floor, barMs,
                QStringLiteral("bar: 1.5x its p99, %1 ms").arg(barMs, 0, 'f', 2),
                QStringLiteral("xcb_capture"), histogram))
            std::printf("\nLatency histogram: %s\n", qPrintable(histogram));
        else
            complete = false;
    }

    const QString json = args.value(QStringLiteral("json"));
    if (!json.isEmpty()) {
        QSaveFile out(json);
        const QJsonObject root{{QStringLiteral("run"), info},
                               {QStringLiteral("measures"), measures},
                               {QStringLiteral("details"), drivers}};
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(root).toJson()) < 0 ||
            !out.commit()) {
            std::fprintf(stderr, "report: cannot write %s\n", qPrintable(json));
            return 1;
        }
        std::printf("Results: %s\n", qPrintable(json));
    }
    return complete ? 0 : 1;
}
