// Large text in process: a text of 50 MB (unless told) copied by xclip, until the text
// capture file holds it (its size reaches the text + CR LF), beside the time `xclip -o > file`
// takes to receive the same text from the same xclip into a file. The program's real parts
// run in this process (the Qt host, the main window, its watcher); the tick is started by
// hand once xclip owns the selection, so that the time is the tick's alone, whatever starts
// ticks: from its first request to the owner (the clipboard's targets) until the file holds
// the whole text, as `xclip -o > file` is timed until its file does; the time until the text
// is flushed to the disk as well (the tick's end) is reported beside it. From the moment of
// ownership, the bar is judged end to end, through the executable (end_to_end).
#include "bench/support/Clocks.h"
#include "bench/support/DriverArgs.h"
#include "bench/support/FileWait.h"
#include "bench/support/InProcess.h"
#include "bench/support/LargeText.h"
#include "bench/support/Measures.h"
#include "bench/support/SelectionWatch.h"
#include "bench/support/TimedRounds.h"
#include "tests/kit/Xclip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>

#include <chrono>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// `xclip -o > file`: the text received from the selection's owner, written to a file.
double timeXclipOut(const QString& file) {
    QProcess p;
    p.setStandardOutputFile(file, QIODevice::Truncate);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("xclip"),
            {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (!InProcessProgram::prepare(argv))
        return 1;
    QApplication app(argc, argv);
    const bench::DriverArgs args(app, {bench::number("megabytes", "text size", "50"),
                                       bench::number("rounds", "rounds", "5")});
    const double megabytes = args.number(QStringLiteral("megabytes"));
    const int rounds = args.integer(QStringLiteral("rounds"));
    const auto size = static_cast<qsizetype>(megabytes * 1000 * 1000);

    bench::Results results(QStringLiteral("large_text"), args.out());
    bench::Measure measure(
        QStringLiteral("large_text"),
        QStringLiteral("large text in process: %1 MB, first request to the text file")
            .arg(megabytes),
        QStringLiteral("ms"), QStringLiteral("xclip -o > file"),
        {bench::BarKind::RatioAtMost, 1.0, QStringLiteral("at most 1.0x")});
    measure.note = QStringLiteral("median of %1 rounds after one warm-up round").arg(rounds);

    InProcessProgram program;
    auto watch = bench::SelectionWatch::connect();
    if (!watch || !program.start()) {
        results.unavailable(measure, QStringLiteral("the program did not start"));
        return results.finish();
    }
    const QString textFile = program.settings().textCaptureFile;
    const QString source = QFileInfo(textFile).dir().filePath(QStringLiteral("source.txt"));
    const QString received = QFileInfo(textFile).dir().filePath(QStringLiteral("received.txt"));

    bench::TimedRounds timed;
    QJsonArray flushedMs;
    // Round -1 warms up both (the first read of a large text, the file system's caches) and
    // is not counted.
    for (int round = -1; round < rounds; ++round) {
        {
            QFile file(source);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(bench::largeText(size, round + 1)) != size)
                return 1;
        }
        QFile::remove(textFile);
        // The text to copy and the removal on the disk first: the program flushes its text
        // file, and is not to wait for this driver's writes as well.
        ::sync();
        XclipCopy xclip = XclipCopy::ofFile(source);
        if (!watch->waitOwned(std::chrono::seconds(30))) {
            timed.fail(round, QStringLiteral("xclip did not take the clipboard"));
            continue;
        }
        const double reference = timeXclipOut(received);

        const qint64 expected = size + 2;
        // The moment the file holds the whole text is seen from another thread, while the tick
        // still runs (it flushes the file after that, which xclip does not).
        bench::FileWait files(QFileInfo(textFile).path());
        std::optional<bench::FileWait::Clock::time_point> inFile;
        std::thread waiter(
            [&] { inFile = files.size(textFile, expected, std::chrono::seconds(60)); });
        QElapsedTimer t;
        t.start();
        const auto start = bench::FileWait::Clock::now();
        const double cpu0 = bench::threadCpuMs();
        // Ticks until the file holds the text: the first one normally does it.
        while (QFileInfo(textFile).size() < expected && t.elapsed() < 60000)
            program.tick();
        const double flushed = double(t.nsecsElapsed()) / 1e6;
        const double cpu = bench::threadCpuMs() - cpu0;
        waiter.join();
        const bool complete = QFileInfo(textFile).size() == expected && inFile.has_value();
        const double elapsed =
            complete ? std::chrono::duration<double, std::milli>(*inFile - start).count() : -1;
        xclip.waitEnded(10000);
        if (reference < 0 || !complete) {
            timed.fail(round, complete ? QStringLiteral("xclip -o failed")
                                       : QStringLiteral("the text file does not hold the text"));
            continue;
        }
        if (round >= 0) {
            timed.add(elapsed, cpu, reference);
            flushedMs.append(flushed);
        }
        app.processEvents(); // the window shows the file name
    }
    QFile::remove(source);
    QFile::remove(received);
    QFile::remove(textFile);

    results.detail(QStringLiteral("bytes"), double(size));
    // Until the tick is over: the text flushed to the disk as well.
    results.detail(QStringLiteral("program_flushed_ms"), flushedMs);
    timed.report(results, measure);
    return results.finish();
}
