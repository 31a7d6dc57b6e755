// Idle for a while (60 s unless told): CPU time and resident memory of the captorix
// executable, of the bare xcb reference (xcb_poll) and of CopyQ, a clipboard manager from
// Debian, all three started on the same display and measured over the same window.
//
// CPU is the on-CPU time of every thread from /proc/<pid>/task/*/schedstat, in nanoseconds
// (stat's utime + stime is kept beside it, but counts in 10 ms steps). Memory is VmRSS from
// /proc/<pid>/status at the end of the window; CopyQ runs as two processes (its server and
// its clipboard monitor), counted together with each resident page once (pagemap), so that
// the libraries they share are not counted twice.
#include "bench/support/Copyq.h"
#include "bench/support/DriverArgs.h"
#include "bench/support/Measures.h"
#include "bench/support/ProcStats.h"
#include "bench/support/SelectionWatch.h"
#include "tests/kit/ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QThread>

#include <algorithm>

namespace {

QJsonObject describe(const bench::ProcessSample& before, const bench::ProcessSample& after) {
    return {{QStringLiteral("cpu_ns"), double(bench::cpuNsBetween(before, after))},
            {QStringLiteral("stat_cpu_ns"), double(after.statCpuNs - before.statCpuNs)},
            {QStringLiteral("rss_kb"), double(after.rssKb)},
            {QStringLiteral("rss_anon_kb"), double(after.anonKb)},
            {QStringLiteral("rss_file_kb"), double(after.fileKb)},
            {QStringLiteral("distinct_kb"), double(after.distinctKb)},
            {QStringLiteral("processes"), after.processes}};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bench::DriverArgs args(
        app, {bench::program("xcb-poll", "reference"), bench::number("seconds", "window", "60")});
    const double seconds = args.number(QStringLiteral("seconds"));
    const QString window = QStringLiteral("%1 s idle").arg(seconds);

    bench::Results results(QStringLiteral("idle_minute"), args.out());
    bench::Measure cpuVsXcb(QStringLiteral("idle_cpu"),
                            QStringLiteral("idle: CPU per minute, beside xcb_poll"),
                            QStringLiteral("ms"), QStringLiteral("xcb_poll"));
    bench::Measure cpuVsCopyq(QStringLiteral("idle_cpu_copyq"),
                              QStringLiteral("idle: CPU per minute"), QStringLiteral("ms"),
                              QStringLiteral("CopyQ"),
                              {bench::BarKind::RatioAtMost, 2, QStringLiteral("at most 2x")});
    bench::Measure memory(QStringLiteral("idle_rss_copyq"), QStringLiteral("idle: resident memory"),
                          QStringLiteral("MB"), QStringLiteral("CopyQ"),
                          {bench::BarKind::RatioAtMost, 0.5, QStringLiteral("at most 0.5x")});
    bench::Measure privateMemory(QStringLiteral("idle_uss_copyq"),
                                 QStringLiteral("idle: private memory (USS)"), QStringLiteral("MB"),
                                 QStringLiteral("CopyQ"));
    bench::Measure memoryXcb(QStringLiteral("idle_rss"),
                             QStringLiteral("idle: resident memory, beside xcb_poll"),
                             QStringLiteral("MB"), QStringLiteral("xcb_poll"));
    cpuVsXcb.note = cpuVsCopyq.note =
        window + QStringLiteral(", on-CPU time of all threads (schedstat)");
    memory.note = window + QStringLiteral(", CopyQ: server + monitor, pages counted once");
    privateMemory.note =
        window + QStringLiteral(", pages no other process maps (smaps_rollup); CopyQ: server + "
                                "monitor summed");
    memoryXcb.note = window;

    // CopyQ first: it is up once it has read a copy of its own, which the program would take.
    QString copyqWhy;
    bool copyqMissing = false;
    auto copyq = bench::Copyq::start(copyqWhy, copyqMissing);
    auto watch = bench::SelectionWatch::connect();
    if (!watch || !watch->waitEmpty(std::chrono::seconds(5))) {
        for (const auto* m : {&cpuVsXcb, &cpuVsCopyq, &memory, &privateMemory, &memoryXcb})
            results.unavailable(*m, QStringLiteral("the clipboard is not empty"));
        return results.finish();
    }

    auto program = ProgramRun::inOwnFolder(args.captorix());
    auto reference = ProgramRun::other(args.text(QStringLiteral("xcb-poll")), {});
    if (!program || !reference || !program->started()) {
        const QString why = !reference ? QStringLiteral("xcb_poll did not start")
                            : !program ? QStringLiteral("the program could not be started")
                            : program->running()
                                ? QStringLiteral("the program did not come up in time")
                                : QStringLiteral("the program ended at its start (status %1)")
                                      .arg(program->process().exitCode());
        for (const auto* m : {&cpuVsXcb, &cpuVsCopyq, &memory, &privateMemory, &memoryXcb})
            results.unavailable(*m, why);
        return results.finish();
    }
    const bool copyqUp = copyq != nullptr;

    // Past the start-up and the window's repaint three seconds in.
    QThread::msleep(4000);
    const QList<std::int64_t> programPids{program->pid()}, referencePids{reference->pid()};
    const QList<std::int64_t> copyqPids = copyqUp ? copyq->processes() : QList<std::int64_t>{};
    const auto p0 = bench::sampleProcesses(programPids);
    const auto r0 = bench::sampleProcesses(referencePids);
    const auto c0 = bench::sampleProcesses(copyqPids);
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    const auto p1 = bench::sampleProcesses(programPids);
    const auto r1 = bench::sampleProcesses(referencePids);
    const auto c1 = bench::sampleProcesses(copyqPids);
    const std::int64_t copyqServerKb = copyqUp ? bench::residentKb(copyq->serverPid()) : -1;
    const std::int64_t programPrivateKb = bench::privateKb(program->pid());
    std::int64_t copyqPrivateKb = 0;
    for (const std::int64_t pid : copyqPids)
        copyqPrivateKb += std::max<std::int64_t>(bench::privateKb(pid), 0);
    const bool clipboardStayedEmpty =
        !watch->owned() && !QFile::exists(program->file(QStringLiteral("screen.TXT")));
    const bool alive = program->running() && reference->running();
    QJsonObject copyqDetail;
    if (copyqUp) {
        copyqDetail = describe(c0, c1);
        QJsonObject each;
        for (const std::int64_t pid : copyqPids)
            each.insert(QString::number(pid), double(bench::residentKb(pid)));
        copyqDetail.insert(QStringLiteral("rss_kb_each"), each);
        copyq->stop();
    }
    program->stop();
    reference->stop();

    results.detail(QStringLiteral("window_seconds"), seconds);
    results.detail(QStringLiteral("program"), describe(p0, p1));
    results.detail(QStringLiteral("reference"), describe(r0, r1));
    if (copyqUp)
        results.detail(QStringLiteral("copyq"), copyqDetail);
    if (!alive || !clipboardStayedEmpty) {
        const QString why = alive ? QStringLiteral("the clipboard did not stay empty")
                                  : QStringLiteral("a program ended during the window");
        for (const auto* m : {&cpuVsXcb, &cpuVsCopyq, &memory, &privateMemory, &memoryXcb})
            results.unavailable(*m, why);
        return results.finish();
    }

    const double perMinute = 60.0 / seconds / 1e6; // ns over the window -> ms per minute
    cpuVsXcb.program = cpuVsCopyq.program = double(bench::cpuNsBetween(p0, p1)) * perMinute;
    cpuVsXcb.reference = double(bench::cpuNsBetween(r0, r1)) * perMinute;
    memory.program = memoryXcb.program = double(p1.rssKb) / 1024;
    memoryXcb.reference = double(r1.rssKb) / 1024;
    privateMemory.program = double(programPrivateKb) / 1024;
    results.add(cpuVsXcb);
    results.add(memoryXcb);
    if (!copyqUp) {
        results.withoutReference(cpuVsCopyq, copyqWhy, copyqMissing);
        results.withoutReference(memory, copyqWhy, copyqMissing);
        results.withoutReference(privateMemory, copyqWhy, copyqMissing);
    } else {
        privateMemory.reference = double(copyqPrivateKb) / 1024;
        results.add(privateMemory);
        cpuVsCopyq.reference = double(bench::cpuNsBetween(c0, c1)) * perMinute;
        const bool distinct = c1.distinctKb >= 0;
        memory.reference = double(distinct ? c1.distinctKb : c1.rssKb) / 1024;
        if (distinct)
            memory.note += QStringLiteral(" (their VmRSS summed: %1 MB; the server alone: %2 MB)")
                               .arg(double(c1.rssKb) / 1024, 0, 'f', 1)
                               .arg(double(copyqServerKb) / 1024, 0, 'f', 1);
        else
            memory.note = window + QStringLiteral(", CopyQ: server + monitor, VmRSS summed");
        results.add(cpuVsCopyq);
        results.add(memory);
    }
    return results.finish();
}
