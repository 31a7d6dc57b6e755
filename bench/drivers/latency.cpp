// Latency: texts copied by xclip one after another, each once the clipboard has been
// emptied of the one before, from the copy (the moment the server reports that xclip took
// the selection, through XFixes) to the moment its line is in the text file (the file reaches
// its length, seen through inotify). The captorix executable runs as it would on a desktop;
// the reference is the bare event-driven xcb capturer (xcb_capture), which reads the text as
// soon as the server reports the new owner and syncs its append as the program must. Copies
// come after pauses of random length, so that they fall at random points of a poll cycle, as
// a person's do. The two take turns by blocks (three unless told), each started afresh for
// its block, so that the load of a busy machine falls on both alike. A third turn runs the
// program with its appends unguarded (a folder where it keeps the note of an append under
// way, so that none can be kept): the note is written and flushed before the text's first
// byte, and what that costs the latency is measured; the program keeps the protection.
#include "bench/support/DriverArgs.h"
#include "bench/support/FileWait.h"
#include "bench/support/Measures.h"
#include "bench/support/SelectionWatch.h"
#include "bench/support/Stats.h"
#include "tests/kit/ProgramRun.h"
#include "tests/kit/Xclip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// A folder where the program keeps the note of an append under way, made before it starts:
// it cannot make the note, and appends unguarded.
bool unguard(const QString& folder) {
    return QDir(folder).mkdir(QStringLiteral(".captorix-append"));
}

struct Series {
    std::vector<double> ms;
    int lost = 0;
};

// Copies `count` texts while `file` is where the capturer writes them.
// Before each copy a pause of random length up to one poll period, the same series for every
// capturer: a copy right after the clipboard was emptied would always come just after a poll.
void copyTexts(bench::SelectionWatch& watch, const QString& file, int first, int count,
               Series& series) {
    bench::FileWait growth(QFileInfo(file).absolutePath());
    QRandomGenerator random(300 + first);
    for (int i = first; i < first + count; ++i) {
        QThread::usleep(random.bounded(200000u));
        const QByteArray text = "latency text " + QByteArray::number(i).rightJustified(5, '0');
        const qint64 expected = QFileInfo(file).size() + text.size() + 2;
        watch.forget();
        XclipCopy xclip(text);
        const auto copied = watch.waitTaken(std::chrono::seconds(10));
        const auto written =
            copied ? growth.size(file, expected, std::chrono::seconds(10)) : std::nullopt;
        if (!copied || !written) {
            ++series.lost;
        } else {
            series.ms.push_back(
                std::chrono::duration<double, std::milli>(*written - *copied).count());
        }
        // Each copy waits until the clipboard has been emptied of the one before.
        xclip.waitEnded(10000);
        watch.waitEmpty(std::chrono::seconds(5));
    }
}

QJsonArray toJson(const std::vector<double>& v) {
    QJsonArray a;
    for (double x : v)
        a.push_back(x);
    return a;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bench::DriverArgs args(
        app, {bench::program("xcb-capture", "reference"), bench::number("count", "texts", "300"),
              bench::number("blocks", "blocks the texts are copied in", "3")});
    const int count = args.integer(QStringLiteral("count"));
    const int blocks = std::clamp(args.integer(QStringLiteral("blocks")), 1, std::max(1, count));

    bench::Results results(QStringLiteral("latency"), args.out());
    const QString reference = QStringLiteral("xcb_capture, event-driven");
    bench::Measure p50(QStringLiteral("latency_p50"), QStringLiteral("latency: p50"),
                       QStringLiteral("ms"), reference);
    bench::Measure p99(QStringLiteral("latency_p99"), QStringLiteral("latency: p99"),
                       QStringLiteral("ms"), reference,
                       {bench::BarKind::RatioAtMost, 1.5, QStringLiteral("at most 1.5x")});
    bench::Measure max(QStringLiteral("latency_max"), QStringLiteral("latency: max"),
                       QStringLiteral("ms"), reference);
    bench::Measure lost(QStringLiteral("latency_lost"), QStringLiteral("latency: texts lost"),
                        QString(), reference,
                        {bench::BarKind::ValueAtMost, 0, QStringLiteral("none")});
    bench::Measure unguardedP50(QStringLiteral("latency_unguarded_p50"),
                                QStringLiteral("latency: p50, appends unguarded"),
                                QStringLiteral("ms"), reference);
    bench::Measure unguardedP99(QStringLiteral("latency_unguarded_p99"),
                                QStringLiteral("latency: p99, appends unguarded"),
                                QStringLiteral("ms"), reference);
    unguardedP50.note = unguardedP99.note =
        QStringLiteral("the executable with no note of its appends kept (the torn-append "
                       "protection off): what the protection costs");
    p50.note = p99.note = max.note = lost.note =
        QStringLiteral("%1 texts copied by xclip, in %2 blocks taken in turns")
            .arg(count)
            .arg(blocks);

    auto watch = bench::SelectionWatch::connect();
    if (!watch || !watch->waitEmpty(std::chrono::seconds(5))) {
        for (const auto* m : {&p50, &p99, &max, &lost})
            results.unavailable(*m, QStringLiteral("the clipboard is not empty"));
        return results.finish();
    }

    Series program, capturer, unguarded;
    bool ran = true;
    for (int block = 0; block < blocks && ran; ++block) {
        const int first = block * count / blocks;
        const int n = (block + 1) * count / blocks - first;
        for (int turn = 0; turn < 3 && ran; ++turn) {
            const int side = (block + turn) % 3;
            if (side != 1) {
                auto run = ProgramRun::inOwnFolder(args.captorix(), {}, [&](const QString& folder) {
                    return side == 0 || unguard(folder);
                });
                ran = run && run->started();
                if (ran) {
                    QThread::msleep(1000);
                    copyTexts(*watch, run->file(QStringLiteral("screen.TXT")), first, n,
                              side == 0 ? program : unguarded);
                }
            } else {
                // The reference writes into its own folder, where it runs.
                auto ref = ProgramRun::other(args.text(QStringLiteral("xcb-capture")),
                                             {QStringLiteral("captured.txt")});
                ran = ref != nullptr;
                if (ran) {
                    QThread::msleep(500);
                    copyTexts(*watch, ref->file(QStringLiteral("captured.txt")), first, n,
                              capturer);
                }
            }
        }
    }
    if (!ran) {
        for (const auto* m : {&p50, &p99, &max, &lost, &unguardedP50, &unguardedP99})
            results.unavailable(*m, QStringLiteral("the capturers did not start"));
        return results.finish();
    }
    results.detail(QStringLiteral("program_ms"), toJson(program.ms));
    results.detail(QStringLiteral("reference_ms"), toJson(capturer.ms));
    results.detail(QStringLiteral("unguarded_ms"), toJson(unguarded.ms));
    lost.program = program.lost + unguarded.lost;
    lost.reference = capturer.lost;
    results.add(lost);
    if (program.ms.empty() || capturer.ms.empty()) {
        for (const auto* m : {&p50, &p99, &max, &unguardedP50, &unguardedP99})
            results.unavailable(*m, QStringLiteral("no text arrived"));
        return results.finish();
    }
    p50.program = bench::median(program.ms);
    p50.reference = bench::median(capturer.ms);
    p99.program = bench::quantile(program.ms, 0.99);
    p99.reference = bench::quantile(capturer.ms, 0.99);
    max.program = bench::maximum(program.ms);
    max.reference = bench::maximum(capturer.ms);
    for (const auto* m : {&p50, &p99, &max})
        results.add(*m);
    if (unguarded.ms.empty()) {
        for (const auto* m : {&unguardedP50, &unguardedP99})
            results.unavailable(*m, QStringLiteral("no text arrived"));
        return results.finish();
    }
    unguardedP50.program = bench::median(unguarded.ms);
    unguardedP50.reference = p50.reference;
    unguardedP50.others.push_back({QStringLiteral("guarded"), p50.program});
    unguardedP99.program = bench::quantile(unguarded.ms, 0.99);
    unguardedP99.reference = p99.reference;
    unguardedP99.others.push_back({QStringLiteral("guarded"), p99.program});
    results.add(unguardedP50);
    results.add(unguardedP99);
    return results.finish();
}
