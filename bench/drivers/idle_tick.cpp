// Idle tick: what one poll of an empty clipboard costs the program, wall and thread CPU
// time, beside one poll of the bare xcb reference (xcb_poll, one GetSelectionOwner round
// trip). The program's real parts run in this process: the Qt host with its X11 clipboard,
// the main window and its clipboard watcher.
#include "bench/support/DriverArgs.h"
#include "bench/support/InProcess.h"
#include "bench/support/Measures.h"
#include "bench/support/SelectionWatch.h"
#include "bench/support/Stats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace {

double nowNs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

} // namespace

int main(int argc, char** argv) {
    if (!InProcessProgram::prepare(argv))
        return 1;
    QApplication app(argc, argv);
    const bench::DriverArgs args(app, {bench::program("xcb-poll", "reference"),
                                       bench::number("ticks", "ticks", "300"),
                                       bench::number("hz", "tick rate", "40")});
    const int ticks = args.integer(QStringLiteral("ticks"));
    const int hz = args.integer(QStringLiteral("hz"));

    bench::Results results(QStringLiteral("idle_tick"), args.out());
    bench::Measure time(QStringLiteral("idle_tick_time"),
                        QStringLiteral("idle tick: time per tick"), QStringLiteral("us"),
                        QStringLiteral("xcb_poll"));
    time.note = QStringLiteral("median of %1 ticks at %2 Hz").arg(ticks).arg(hz);
    bench::Measure cpu = time;
    cpu.id = QStringLiteral("idle_tick_cpu");
    cpu.title = QStringLiteral("idle tick: CPU per tick");

    InProcessProgram program;
    auto watch = bench::SelectionWatch::connect();
    if (!watch || !program.start() || !watch->waitEmpty(std::chrono::seconds(5))) {
        results.unavailable(time,
                            QStringLiteral("the program did not start on an empty clipboard"));
        results.unavailable(cpu, QStringLiteral("the program did not start on an empty clipboard"));
        return results.finish();
    }
    // Let the start-up settle (the window's first paints) before timing.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        app.processEvents(QEventLoop::AllEvents, 20);

    std::vector<double> wall, thread;
    const auto period = std::chrono::nanoseconds(1000000000LL / hz);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < ticks; ++i) {
        next += period;
        std::this_thread::sleep_until(next);
        const double w0 = nowNs(CLOCK_MONOTONIC), c0 = nowNs(CLOCK_THREAD_CPUTIME_ID);
        program.tick();
        const double c1 = nowNs(CLOCK_THREAD_CPUTIME_ID), w1 = nowNs(CLOCK_MONOTONIC);
        wall.push_back(w1 - w0);
        thread.push_back(c1 - c0);
    }
    const bool stillEmpty = !watch->owned();

    QProcess reference;
    reference.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reference.start(args.text(QStringLiteral("xcb-poll")),
                    {QStringLiteral("--ticks"), QString::number(ticks), QStringLiteral("--hz"),
                     QString::number(hz)});
    const bool ran =
        reference.waitForFinished(ticks * 1000 / hz + 30000) && reference.exitCode() == 0;
    const QJsonObject ref = QJsonDocument::fromJson(reference.readAllStandardOutput()).object();
    if (!ran || ref.isEmpty() || !stillEmpty) {
        const QString why = stillEmpty ? QStringLiteral("the reference did not run")
                                       : QStringLiteral("the clipboard did not stay empty");
        results.unavailable(time, why);
        results.unavailable(cpu, why);
        return results.finish();
    }
    time.program = bench::median(wall) / 1000;
    time.reference = ref.value(QStringLiteral("wall_ns_median")).toDouble() / 1000;
    cpu.program = bench::median(thread) / 1000;
    cpu.reference = ref.value(QStringLiteral("cpu_ns_median")).toDouble() / 1000;
    results.add(time);
    results.add(cpu);
    results.detail(QStringLiteral("program_wall_us_p90"), bench::quantile(wall, 0.9) / 1000);
    results.detail(QStringLiteral("program_cpu_us_p90"), bench::quantile(thread, 0.9) / 1000);
    results.detail(QStringLiteral("reference"), ref);
    return results.finish();
}
