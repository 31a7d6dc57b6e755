#include "bench/support/TimedRounds.h"

#include "bench/support/Stats.h"

#include <QVariantList>

namespace bench {
namespace {

QJsonArray asJson(const std::vector<double>& values) {
    return QJsonArray::fromVariantList(QVariantList(values.begin(), values.end()));
}

} // namespace

void TimedRounds::add(double programMs, double programThreadCpuMs, double referenceMs) {
    m_program.push_back(programMs);
    m_programCpu.push_back(programThreadCpuMs);
    m_reference.push_back(referenceMs);
}

void TimedRounds::fail(int round, const QString& why) {
    m_failures.push_back(QStringLiteral("round %1: %2").arg(round).arg(why));
}

void TimedRounds::report(Results& results, Measure measure) const {
    results.detail(QStringLiteral("program_ms"), asJson(m_program));
    results.detail(QStringLiteral("program_thread_cpu_ms"), asJson(m_programCpu));
    results.detail(QStringLiteral("reference_ms"), asJson(m_reference));
    if (!m_failures.isEmpty())
        results.detail(QStringLiteral("failures"), m_failures);
    if (m_program.empty()) {
        results.unavailable(measure, QStringLiteral("no round completed"));
        return;
    }
    measure.program = median(m_program);
    measure.reference = median(m_reference);
    results.add(measure);
}

} // namespace bench
