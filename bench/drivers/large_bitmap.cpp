// Large bitmap in process: a 3840x2160 picture with noise in it (so that its PNG is not
// trivially small) copied by `xclip -t image/png`, until the .BMP file is complete, beside
// `xclip -o -t image/png | convert png:- bmp:out.bmp` on the same kind of xclip. The program's
// real parts run in this process with "Save to a file" chosen in the main window; it reads a
// copy the moment it is made, so its time runs from the moment xclip owns the selection. The
// reference rounds come first, before the program is there to read the same copies. The file
// takes its name only once it is complete, so it is complete once it is there. The bar is
// judged end to end, through the executable (end_to_end).
#include "bench/support/Clocks.h"
#include "bench/support/DriverArgs.h"
#include "bench/support/InProcess.h"
#include "bench/support/Measures.h"
#include "bench/support/Pictures.h"
#include "bench/support/SelectionWatch.h"
#include "bench/support/TimedRounds.h"
#include "tests/kit/Xclip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRadioButton>

int main(int argc, char** argv) {
    if (!InProcessProgram::prepare(argv))
        return 1;
    QApplication app(argc, argv);
    const bench::DriverArgs args(app, {bench::number("width", "width", "3840"),
                                       bench::number("height", "height", "2160"),
                                       bench::number("rounds", "rounds", "5")});
    const int width = args.integer(QStringLiteral("width"));
    const int height = args.integer(QStringLiteral("height"));
    const int rounds = args.integer(QStringLiteral("rounds"));

    bench::Results results(QStringLiteral("large_bitmap"), args.out());
    bench::Measure measure(
        QStringLiteral("large_bitmap"),
        QStringLiteral("large bitmap in process: %1x%2 noise PNG, ownership to .BMP")
            .arg(width)
            .arg(height),
        QStringLiteral("ms"), QStringLiteral("xclip -o | convert"));
    measure.note = QStringLiteral("median of %1 rounds after one warm-up round").arg(rounds);

    auto watch = bench::SelectionWatch::connect();
    if (!watch) {
        results.unavailable(measure, QStringLiteral("no XFixes to see the copies by"));
        return results.finish();
    }
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString png = folder.filePath(QStringLiteral("source.png"));
    const QString converted = folder.filePath(QStringLiteral("out.bmp"));
    if (!bench::noisePicture(width, height).save(png, "PNG")) {
        results.unavailable(measure, QStringLiteral("cannot write the picture"));
        return results.finish();
    }

    // Round -1 warms up both (the first use of the picture reader, the file system's caches)
    // and is not counted.
    std::vector<double> references;
    for (int round = -1; round < rounds; ++round) {
        QFile::remove(converted);
        XclipCopy xclip = XclipCopy::ofFile(png, QStringLiteral("image/png"));
        double reference = -1;
        if (watch->waitOwned(std::chrono::seconds(30))) {
            QElapsedTimer r;
            r.start();
            const int status = QProcess::execute(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral(
                     "xclip -o -selection clipboard -t image/png | convert png:- bmp:\"$0\""),
                 converted});
            if (status == 0 && QFile::exists(converted))
                reference = double(r.nsecsElapsed()) / 1e6;
        }
        if (round >= 0)
            references.push_back(reference);
    }

    InProcessProgram program;
    if (!program.start()) {
        results.unavailable(measure, QStringLiteral("the program did not start"));
        return results.finish();
    }
    program.runAsTheExecutable();
    program.window().Option2->setChecked(true); // "Save to a file"
    const QString saved = program.settings().bitmapBaseName + QStringLiteral("1.BMP");

    bench::TimedRounds timed;
    for (int round = -1; round < rounds; ++round) {
        QFile::remove(saved);
        program.settings().bitmapCounter.clear(); // so that the next save is number 1 again
        watch->forget();
        const double cpu0 = bench::processCpuMs();
        XclipCopy xclip = XclipCopy::ofFile(png, QStringLiteral("image/png"));
        const auto taken = watch->waitTaken(std::chrono::seconds(30));
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(saved) && t.elapsed() < 60000)
            app.processEvents(QEventLoop::AllEvents, 5);
        const auto done = bench::SelectionWatch::Clock::now();
        const double cpu = bench::processCpuMs() - cpu0;
        xclip.waitReleased(10000);
        const double reference = round >= 0 ? references[size_t(round)] : 0;
        if (reference < 0 || !taken || !QFile::exists(saved)) {
            timed.fail(round, QFile::exists(saved) ? QStringLiteral("xclip -o | convert failed")
                                                   : QStringLiteral("the program saved no bitmap"));
            continue;
        }
        if (round >= 0)
            timed.add(std::chrono::duration<double, std::milli>(done - *taken).count(), cpu,
                      reference);
    }
    results.detail(QStringLiteral("png_bytes"), double(QFileInfo(png).size()));
    results.detail(QStringLiteral("bmp_bytes"), double(QFileInfo(saved).size()));
    for (const QString& name : {png, converted, saved})
        QFile::remove(name);
    timed.report(results, measure);
    return results.finish();
}
