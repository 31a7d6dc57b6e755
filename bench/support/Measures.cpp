#include "bench/support/Measures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace bench {
namespace {

QString kindName(BarKind kind) {
    switch (kind) {
    case BarKind::RatioAtMost:
        return QStringLiteral("ratio_at_most");
    case BarKind::RatioBelow:
        return QStringLiteral("ratio_below");
    case BarKind::ValueAtMost:
        return QStringLiteral("value_at_most");
    case BarKind::ValueAtLeast:
        return QStringLiteral("value_at_least");
    case BarKind::DifferenceAtMost:
        return QStringLiteral("difference_at_most");
    case BarKind::None:
        break;
    }
    return QStringLiteral("none");
}

} // namespace

std::optional<Spread> Spread::of(const std::vector<double>& rounds) {
    if (rounds.size() < 2)
        return std::nullopt;
    const auto [lo, hi] = std::minmax_element(rounds.begin(), rounds.end());
    return Spread{*lo, *hi};
}

void Results::unavailable(Measure measure, const QString& why, bool missingTool) {
    measure.missingTool = missingTool;
    measure.unavailable = why.isEmpty() ? QStringLiteral("not measured") : why;
    m_measures.push_back(measure);
}

void Results::notApplicable(Measure measure, const QString& why) {
    measure.notApplicable = true;
    unavailable(std::move(measure), why);
}

void Results::withoutReference(Measure measure, const QString& why, bool missingTool) {
    measure.referenceUnavailable = why.isEmpty() ? QStringLiteral("not measured") : why;
    measure.referenceMissingTool = missingTool;
    m_measures.push_back(measure);
}

int Results::giveUp(const QList<Measure>& measures, const QString& why) {
    for (const Measure& measure : measures)
        unavailable(measure, why);
    return finish();
}

int Results::finish() const {
    QJsonArray measures;
    for (const Measure& m : m_measures) {
        QJsonObject o{
            {QStringLiteral("id"), m.id},
            {QStringLiteral("title"), m.title},
            {QStringLiteral("unit"), m.unit},
            {QStringLiteral("reference_name"), m.referenceName},
            {QStringLiteral("bar"), QJsonObject{{QStringLiteral("kind"), kindName(m.bar.kind)},
                                                {QStringLiteral("limit"), m.bar.limit},
                                                {QStringLiteral("text"), m.bar.text}}}};
        if (m.unavailable.isEmpty()) {
            o.insert(QStringLiteral("program"), m.program);
            if (m.programSpread) {
                o.insert(QStringLiteral("program_min"), m.programSpread->min);
                o.insert(QStringLiteral("program_max"), m.programSpread->max);
            }
            QJsonArray others;
            for (const auto& [name, value] : m.others)
                others.push_back(
                    QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
            if (!others.isEmpty())
                o.insert(QStringLiteral("others"), others);
            if (m.referenceUnavailable.isEmpty()) {
                o.insert(QStringLiteral("reference"), m.reference);
                if (m.referenceSpread) {
                    o.insert(QStringLiteral("reference_min"), m.referenceSpread->min);
                    o.insert(QStringLiteral("reference_max"), m.referenceSpread->max);
                }
            } else {
                o.insert(QStringLiteral("reference_unavailable"), m.referenceUnavailable);
                if (m.referenceMissingTool)
                    o.insert(QStringLiteral("reference_missing_tool"), true);
            }
        } else {
            o.insert(QStringLiteral("unavailable"), m.unavailable);
            if (m.missingTool)
                o.insert(QStringLiteral("missing_tool"), true);
            if (m.notApplicable)
                o.insert(QStringLiteral("not_applicable"), true);
        }
        if (!m.note.isEmpty())
            o.insert(QStringLiteral("note"), m.note);
        measures.push_back(o);
    }
    const QJsonObject root{{QStringLiteral("driver"), m_driver},
                           {QStringLiteral("measures"), measures},
                           {QStringLiteral("details"), m_details}};
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 ||
        !file.commit()) {
        std::fprintf(stderr, "%s: cannot write %s\n", qPrintable(m_driver), qPrintable(m_path));
        return 1;
    }
    return 0;
}

} // namespace bench
