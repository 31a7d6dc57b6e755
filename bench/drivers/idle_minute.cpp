// Idle for a while (60 s unless told): CPU time and resident memory of the captorix
// executable, of the bare xcb reference (xcb_poll) and of CopyQ, a clipboard manager from
// Debian, all three started on the same display and measured over the same window.
//
// CPU is the on-CPU time of every thread from /proc/<pid>/task/*/schedstat, in nanoseconds,
// looked at twice a second so that a thread that ends within the window (a pool's idle thread
// expiring) is counted too; the figure of only the threads alive at the end is shown beside
// it (stat's utime + stime is kept in the details, but counts in 10 ms steps). Wake-ups are
// the times any thread was put on a CPU. Memory is VmRSS from
// /proc/<pid>/status at the end of the window; CopyQ runs as two processes (its server and
// its clipboard monitor), counted together with each resident page once (pagemap), so that
// the libraries they share are not counted twice. Private memory (USS) depends on which other
// processes happen to map the same libraries, so the proportional share (PSS) and the
// anonymous memory stand beside it; CopyQ's are summed over its processes.
#include "bench/support/Copyq.h"
#include "bench/support/DriverArgs.h"
#include "bench/support/Measures.h"
#include "bench/support/ProcStats.h"
#include "bench/support/SelectionWatch.h"
#include "tests/kit/ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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
                              QStringLiteral("idle: CPU per minute, every thread counted whole"),
                              QStringLiteral("ms"), QStringLiteral("CopyQ"),
                              {bench::BarKind::RatioAtMost, 2, QStringLiteral("at most 2x")});
    bench::Measure cpuAlive(QStringLiteral("idle_cpu_alive_copyq"),
                            QStringLiteral("idle: CPU per minute, threads alive at the end"),
                            QStringLiteral("ms"), QStringLiteral("CopyQ"));
    bench::Measure wakeups(QStringLiteral("idle_wakeups_copyq"),
                           QStringLiteral("idle: wake-ups per minute, all threads"), QString(),
                           QStringLiteral("CopyQ"));
    bench::Measure proportional(QStringLiteral("idle_pss_copyq"),
                                QStringLiteral("idle: proportional memory (PSS)"),
                                QStringLiteral("MB"), QStringLiteral("CopyQ"));
    bench::Measure anonymous(QStringLiteral("idle_anon_copyq"),
                             QStringLiteral("idle: anonymous memory"), QStringLiteral("MB"),
                             QStringLiteral("CopyQ"));
    bench::Measure memory(QStringLiteral("idle_rss_copyq"), QStringLiteral("idle: resident memory"),
                          QStringLiteral("MB"), QStringLiteral("CopyQ"),
                          {bench::BarKind::RatioAtMost, 0.5, QStringLiteral("at most 0.5x")});
    bench::Measure privateMemory(QStringLiteral("idle_uss_copyq"),
                                 QStringLiteral("idle: private memory (USS)"), QStringLiteral("MB"),
                                 QStringLiteral("CopyQ"));
    bench::Measure memoryXcb(QStringLiteral("idle_rss"),
                             QStringLiteral("idle: resident memory, beside xcb_poll"),
                             QStringLiteral("MB"), QStringLiteral("xcb_poll"));
    cpuVsXcb.note = cpuVsCopyq.note = wakeups.note =
        window + QStringLiteral(", every thread that ran in it (schedstat, looked at twice a "
                                "second)");
    cpuAlive.note = window + QStringLiteral(", only the threads alive at its end");
    proportional.note = anonymous.note =
        window + QStringLiteral(", smaps_rollup; CopyQ: server + monitor summed");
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
        for (const auto* m : {&cpuVsXcb, &cpuVsCopyq, &cpuAlive, &wakeups, &memory, &privateMemory,
                              &proportional, &anonymous, &memoryXcb})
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
        for (const auto* m : {&cpuVsXcb, &cpuVsCopyq, &cpuAlive, &wakeups, &memory, &privateMemory,
                              &proportional, &anonymous, &memoryXcb})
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
    bench::ThreadFollow programThreads(programPids), referenceThreads(referencePids),
        copyqThreads(copyqPids);
    const auto lookAtAll = [&] {
        programThreads.look();
        referenceThreads.look();
        copyqThreads.look();
    };
    lookAtAll();
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 windowMs = static_cast<qint64>(seconds * 1000);
    while (elapsed.elapsed() < windowMs) {
        QThread::msleep(
            static_cast<unsigned long>(std::min<qint64>(500, windowMs - elapsed.elapsed())));
        lookAtAll();
    }
    const auto p1 = bench::sampleProcesses(programPids);
    const auto r1 = bench::sampleProcesses(referencePids);
    const auto c1 = bench::sampleProcesses(copyqPids);
    const std::int64_t copyqServerKb = copyqUp ? bench::residentKb(copyq->serverPid()) : -1;
    const std::int64_t programPrivateKb = bench::privateKb(program->pid());
    const std::int64_t programPssKb = bench::proportionalKb(program->pid());
    const std::int64_t programAnonKb = bench::anonymousKb(program->pid());
    std::int64_t copyqPrivateKb = 0, copyqPssKb = 0, copyqAnonKb = 0;
    for (const std::int64_t pid : copyqPids) {
        copyqPrivateKb += std::max<std::int64_t>(bench::privateKb(pid), 0);
        copyqPssKb += std::max<std::int64_t>(bench::proportionalKb(pid), 0);
        copyqAnonKb += std::max<std::int64_t>(bench::anonymousKb(pid), 0);
    }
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
    results.detail(QStringLiteral("program_threads"),
                   QJsonObject{{QStringLiteral("seen"), programThreads.threadsSeen()},
                               {QStringLiteral("ended"), programThreads.threadsEnded()}});
    results.detail(QStringLiteral("program"), describe(p0, p1));
    results.detail(QStringLiteral("reference"), describe(r0, r1));
    if (copyqUp)
        results.detail(QStringLiteral("copyq"), copyqDetail);
    if (!alive || !clipboardStayedEmpty) {
        const QString why = alive ? QStringLiteral("the clipboard did not stay empty")
                                  : QStringLiteral("a program ended during the window");
        for (const auto* m : {&cpuVsXcb, &cpuVsCopyq, &cpuAlive, &wakeups, &memory, &privateMemory,
                              &proportional, &anonymous, &memoryXcb})
            results.unavailable(*m, why);
        return results.finish();
    }

    const double perMinute = 60.0 / seconds / 1e6; // ns over the window -> ms per minute
    cpuVsXcb.program = cpuVsCopyq.program = double(programThreads.cpuNs()) * perMinute;
    cpuVsXcb.reference = double(referenceThreads.cpuNs()) * perMinute;
    cpuAlive.program = double(bench::cpuNsBetween(p0, p1)) * perMinute;
    wakeups.program = double(programThreads.wakeups()) * 60.0 / seconds;
    proportional.program = double(programPssKb) / 1024;
    anonymous.program = double(programAnonKb) / 1024;
    memory.program = memoryXcb.program = double(p1.rssKb) / 1024;
    memoryXcb.reference = double(r1.rssKb) / 1024;
    privateMemory.program = double(programPrivateKb) / 1024;
    results.add(cpuVsXcb);
    results.add(memoryXcb);
    if (!copyqUp) {
        results.withoutReference(cpuVsCopyq, copyqWhy, copyqMissing);
        results.withoutReference(memory, copyqWhy, copyqMissing);
        results.withoutReference(privateMemory, copyqWhy, copyqMissing);
        for (auto* m : {&cpuAlive, &wakeups, &proportional, &anonymous})
            results.withoutReference(*m, copyqWhy, copyqMissing);
    } else {
        privateMemory.reference = double(copyqPrivateKb) / 1024;
        results.add(privateMemory);
        cpuVsCopyq.reference = double(copyqThreads.cpuNs()) * perMinute;
        cpuAlive.reference = double(bench::cpuNsBetween(c0, c1)) * perMinute;
        wakeups.reference = double(copyqThreads.wakeups()) * 60.0 / seconds;
        proportional.reference = double(copyqPssKb) / 1024;
        anonymous.reference = double(copyqAnonKb) / 1024;
        for (const auto* m : {&cpuAlive, &wakeups, &proportional, &anonymous})
            results.add(*m);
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
