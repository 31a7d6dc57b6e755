#include "bench/support/Measures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstdio>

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
    case BarKind::DifferenceAtMost:
        return QStringLiteral("difference_at_most");
    case BarKind::None:
        break;
    }
    return QStringLiteral("none");
}

} // namespace

void Results::unavailable(Measure measure, const QString& why, bool missingTool) {
    measure.missingTool = missingTool;
    measure.unavailable = why.isEmpty() ? QStringLiteral("not measured") : why;
    m_measures.push_back(measure);
}

bool Results::write(const QString& path) const {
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
            o.insert(QStringLiteral("reference"), m.reference);
        } else {
            o.insert(QStringLiteral("unavailable"), m.unavailable);
            if (m.missingTool)
                o.insert(QStringLiteral("missing_tool"), true);
        }
        if (!m.note.isEmpty())
            o.insert(QStringLiteral("note"), m.note);
        measures.push_back(o);
    }
    const QJsonObject root{{QStringLiteral("driver"), m_driver},
                           {QStringLiteral("measures"), measures},
                           {QStringLiteral("details"), m_details}};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 ||
        !file.commit()) {
        std::fprintf(stderr, "%s: cannot write %s\n", qPrintable(m_driver), qPrintable(path));
        return false;
    }
    return true;
}

} // namespace bench
