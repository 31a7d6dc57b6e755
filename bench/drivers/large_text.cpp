// Large text in process: a text of 50 MB (unless told) copied by xclip, until the text
// capture file holds it (its size reaches the text + CR LF), beside the time `xclip -o > file`
// takes to receive the same text from the same kind of xclip into a file. The program's real
// parts run in this process (the Qt host, the main window, its watcher and the clipboard's
// reader). The program reads a copy the moment it is made, so its time runs from the moment
// xclip owns the selection until the file holds the whole text; the time until the clipboard
// is emptied (the text flushed to the disk first) is reported beside it. The reference rounds
// come first, before the program is there to read the same copies. From the moment of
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
        QStringLiteral("large text in process: %1 MB, ownership to the text file").arg(megabytes),
        QStringLiteral("ms"), QStringLiteral("xclip -o > file"),
        {bench::BarKind::RatioAtMost, 1.0, QStringLiteral("at most 1.0x")});
    measure.note = QStringLiteral("median of %1 rounds after one warm-up round").arg(rounds);

    auto watch = bench::SelectionWatch::connect();
    if (!watch) {
        results.unavailable(measure, QStringLiteral("no XFixes to see the copies by"));
        return results.finish();
    }
    // The folder of this driver's own, where the program keeps its files too.
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString source = folder.filePath(QStringLiteral("source.txt"));
    const QString received = folder.filePath(QStringLiteral("received.txt"));
    const auto writeSource = [&](int round) {
        QFile file(source);
        return file.open(QIODevice::WriteOnly) &&
               file.write(bench::largeText(size, round + 1)) == size;
    };

    // Round -1 warms up both (the first read of a large text, the file system's caches) and
    // is not counted.
    std::vector<double> references;
    for (int round = -1; round < rounds; ++round) {
        if (!writeSource(round))
            return 1;
        ::sync();
        XclipCopy xclip = XclipCopy::ofFile(source);
        const double reference =
            watch->waitOwned(std::chrono::seconds(30)) ? timeXclipOut(received) : -1;
        if (round >= 0)
            references.push_back(reference);
    }
    QFile::remove(received);

    InProcessProgram program;
    if (!program.start()) {
        results.unavailable(measure, QStringLiteral("the program did not start"));
        return results.finish();
    }
    program.runAsTheExecutable();
    const QString textFile = program.settings().textCaptureFile;
    bench::TimedRounds timed;
    QJsonArray emptiedMs;
    for (int round = -1; round < rounds; ++round) {
        if (!writeSource(round))
            return 1;
        QFile::remove(textFile);
        // The text to copy and the removal on the disk first: the program flushes its text
        // file, and is not to wait for this driver's writes as well.
        ::sync();
        const qint64 expected = size + 2;
        bench::FileWait files(QFileInfo(textFile).path());
        std::optional<bench::FileWait::Clock::time_point> inFile;
        std::thread waiter(
            [&] { inFile = files.size(textFile, expected, std::chrono::seconds(60)); });
        watch->forget();
        const double cpu0 = bench::processCpuMs();
        XclipCopy xclip = XclipCopy::ofFile(source);
        const auto taken = watch->waitTaken(std::chrono::seconds(30));
        // The copy is read and written while the window's event loop runs.
        QElapsedTimer t;
        t.start();
        while (!xclip.released() && t.elapsed() < 60000)
            app.processEvents(QEventLoop::AllEvents, 20);
        const auto emptied = bench::FileWait::Clock::now();
        const double cpu = bench::processCpuMs() - cpu0;
        waiter.join();
        const bool complete = QFileInfo(textFile).size() == expected && inFile && taken;
        const double reference = round >= 0 ? references[size_t(round)] : 0;
        if (reference < 0 || !complete) {
            timed.fail(round, complete ? QStringLiteral("xclip -o failed")
                                       : QStringLiteral("the text file does not hold the text"));
            continue;
        }
        if (round >= 0) {
            timed.add(std::chrono::duration<double, std::milli>(*inFile - *taken).count(), cpu,
                      reference);
            emptiedMs.append(std::chrono::duration<double, std::milli>(emptied - *taken).count());
        }
    }
    QFile::remove(source);
    QFile::remove(textFile);

    results.detail(QStringLiteral("bytes"), double(size));
    // Until the clipboard is emptied: the text flushed to the disk as well.
    results.detail(QStringLiteral("program_emptied_ms"), emptiedMs);
    timed.report(results, measure);
    return results.finish();
}
