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

void TimedRounds::add(double programMs, double referenceMs) {
    m_program.push_back(programMs);
    m_reference.push_back(referenceMs);
}

void TimedRounds::fail(int round, const QString& why) {
    m_failures.push_back(QStringLiteral("round %1: %2").arg(round).arg(why));
}

void TimedRounds::report(Results& results, Measure measure, const QString& prefix) const {
    results.detail(prefix + QStringLiteral("program_ms"), asJson(m_program));
    if (!m_programCpu.empty())
        results.detail(prefix + QStringLiteral("program_thread_cpu_ms"), asJson(m_programCpu));
    results.detail(prefix + QStringLiteral("reference_ms"), asJson(m_reference));
    if (!m_failures.isEmpty())
        results.detail(prefix + QStringLiteral("failures"), m_failures);
    if (m_program.empty()) {
        results.unavailable(measure, m_failures.isEmpty() ? QStringLiteral("no round completed")
                                                          : m_failures.first().toString());
        return;
    }
    measure.program = median(m_program);
    measure.reference = median(m_reference);
    measure.programSpread = Spread::of(m_program);
    measure.referenceSpread = Spread::of(m_reference);
    results.add(measure);
}

} // namespace bench
