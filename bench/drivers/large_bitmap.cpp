// Large bitmap in process: a 3840x2160 picture with noise in it (so that its PNG is not
// trivially small) copied by `xclip -t image/png`, until the .BMP file is complete, beside
// `xclip -o -t image/png | convert png:- bmp:out.bmp` on the same xclip. The program's real
// parts run in this process with "Save to a file" chosen in the main window; the tick is
// started by hand once xclip owns the selection. The file takes its name only once it is
// complete, so it is complete once it is there. The bar is judged end to end,
// through the executable (end_to_end).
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
    bench::Measure measure(QStringLiteral("large_bitmap"),
                           QStringLiteral("large bitmap in process: %1x%2 noise PNG, tick to .BMP")
                               .arg(width)
                               .arg(height),
                           QStringLiteral("ms"), QStringLiteral("xclip -o | convert"));
    measure.note = QStringLiteral("median of %1 rounds after one warm-up round").arg(rounds);

    InProcessProgram program;
    auto watch = bench::SelectionWatch::connect();
    if (!watch || !program.start()) {
        results.unavailable(measure, QStringLiteral("the program did not start"));
        return results.finish();
    }
    program.window().Option2->setChecked(true); // "Save to a file"
    const QDir folder = QFileInfo(program.settings().textCaptureFile).dir();
    const QString png = folder.filePath(QStringLiteral("source.png"));
    const QString converted = folder.filePath(QStringLiteral("out.bmp"));
    if (!bench::noisePicture(width, height).save(png, "PNG")) {
        results.unavailable(measure, QStringLiteral("cannot write the picture"));
        return results.finish();
    }
    const QString saved = program.settings().bitmapBaseName + QStringLiteral("1.BMP");

    bench::TimedRounds timed;
    // Round -1 warms up both (the first use of the picture reader, the file system's caches)
    // and is not counted.
    for (int round = -1; round < rounds; ++round) {
        QFile::remove(saved);
        QFile::remove(converted);
        program.settings().bitmapCounter.clear(); // so that the next save is number 1 again
        XclipCopy xclip = XclipCopy::ofFile(png, QStringLiteral("image/png"));
        if (!watch->waitOwned(std::chrono::seconds(30))) {
            timed.fail(round, QStringLiteral("xclip did not take the clipboard"));
            continue;
        }
        QElapsedTimer r;
        r.start();
        const int status = QProcess::execute(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "xclip -o -selection clipboard -t image/png | convert png:- bmp:\"$0\""),
             converted});
        const double reference = double(r.nsecsElapsed()) / 1e6;

        QElapsedTimer t;
        t.start();
        const double cpu0 = bench::threadCpuMs();
        while (!QFile::exists(saved) && t.elapsed() < 60000)
            program.tick();
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        const double cpu = bench::threadCpuMs() - cpu0;
        xclip.waitEnded(10000);
        if (status != 0 || !QFile::exists(converted) || !QFile::exists(saved)) {
            timed.fail(round, QFile::exists(saved) ? QStringLiteral("xclip -o | convert failed")
                                                   : QStringLiteral("the program saved no bitmap"));
            continue;
        }
        if (round >= 0)
            timed.add(elapsed, cpu, reference);
        app.processEvents();
    }
    results.detail(QStringLiteral("png_bytes"), double(QFileInfo(png).size()));
    results.detail(QStringLiteral("bmp_bytes"), double(QFileInfo(saved).size()));
    for (const QString& name : {png, converted, saved})
        QFile::remove(name);
    timed.report(results, measure);
    return results.finish();
}
