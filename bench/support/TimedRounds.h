#pragma once

#include "bench/support/Measures.h"

#include <QJsonArray>
#include <QString>

#include <vector>

namespace bench {

// The timed rounds of a measure taken beside its reference: the figures of each completed
// round and why the others failed. Reported as the medians, with every round's figures as
// details; a measure without a completed round is not taken.
class TimedRounds final {
public:
    // One completed round: the program's time, the CPU it spent meanwhile (to tell its work
    // from waiting) and the reference's time, in ms.
    void add(double programMs, double programThreadCpuMs, double referenceMs);
    // One completed round of a program in another process, whose thread time is not known.
    void add(double programMs, double referenceMs);
    void fail(int round, const QString& why);
    // The details' keys start with `prefix`, for a driver that reports several measures.
    void report(Results& results, Measure measure, const QString& prefix = {}) const;

private:
    std::vector<double> m_program, m_programCpu, m_reference;
    QJsonArray m_failures;
};

} // namespace bench
