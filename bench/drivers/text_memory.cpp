// Memory of one large text capture through the captorix executable: a text of 300 MB (unless
// told) copied by xclip, and the program's resident memory measured against what it held
// before (after a first small capture): at its peak while the text is taken in and written
// (VmHWM, started over just before the copy), and what it keeps once the text is in the file
// and the program is idle again. The references are the text's own size for the peak and
// nothing for what is kept.
#include "bench/support/DriverArgs.h"
#include "bench/support/FileWait.h"
#include "bench/support/LargeText.h"
#include "bench/support/Measures.h"
#include "bench/support/ProcStats.h"
#include "bench/support/SelectionWatch.h"
#include "tests/kit/ProgramRun.h"
#include "tests/kit/Xclip.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <chrono>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bench::DriverArgs args(app, {bench::number("megabytes", "text size", "300")});
    const double megabytes = args.number(QStringLiteral("megabytes"));
    const auto size = static_cast<qsizetype>(megabytes * 1000 * 1000);
    const double sizeMb = double(size) / (1024 * 1024);

    bench::Results results(QStringLiteral("text_memory"), args.out());
    bench::Measure peak(QStringLiteral("text_memory_peak"),
                        QStringLiteral("large text: peak resident growth, %1 MB").arg(megabytes),
                        QStringLiteral("MB"), QStringLiteral("the text's size"),
                        {bench::BarKind::RatioAtMost, 1.1, QStringLiteral("at most 1.1x")});
    bench::Measure kept(
        QStringLiteral("text_memory_kept"),
        QStringLiteral("large text: resident growth kept afterwards, %1 MB").arg(megabytes),
        QStringLiteral("MB"), QStringLiteral("none"),
        {bench::BarKind::ValueAtMost, 5, QStringLiteral("at most 5 MB")});
    peak.note = kept.note = QStringLiteral("the executable, against its resident memory after a "
                                           "first small capture");
    const auto unavailable = [&](const QString& why) {
        return results.giveUp({peak, kept}, why);
    };

    auto program = ProgramRun::inOwnFolder(args.captorix());
    auto watch = bench::SelectionWatch::connect();
    if (!program || !watch || !program->started())
        return unavailable(QStringLiteral("the program did not start"));
    const QString textFile = program->file(QStringLiteral("screen.TXT"));
    bench::FileWait files(program->folder());
    const QByteArray first = "a first small capture";
    {
        XclipCopy copy(first);
        if (!files.size(textFile, first.size() + 2, std::chrono::seconds(15)))
            return unavailable(QStringLiteral("the first capture did not arrive"));
        copy.waitEnded(10000);
    }
    const QString source = program->file(QStringLiteral("source.txt"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(bench::largeText(size, 1)) != size)
            return unavailable(QStringLiteral("the text could not be written"));
    }
    ::sync();
    // Settled after the first capture and the window's repaint.
    QThread::msleep(1500);
    const std::int64_t before = bench::residentKb(program->pid());
    if (before < 0 || !bench::resetPeakResident(program->pid()))
        return unavailable(QStringLiteral("the program's memory cannot be read"));

    const qint64 whole = first.size() + 2 + size + 2;
    {
        XclipCopy copy = XclipCopy::ofFile(source);
        if (!files.size(textFile, whole, std::chrono::seconds(120)))
            return unavailable(QStringLiteral("the large text did not reach the file"));
        copy.waitEnded(30000);
    }
    const std::int64_t top = bench::peakResidentKb(program->pid());
    QThread::msleep(1500);
    const std::int64_t after = bench::residentKb(program->pid());
    QFile::remove(source);
    if (top < 0 || after < 0 || QFileInfo(textFile).size() != whole)
        return unavailable(QStringLiteral("the program ended or wrote something else"));

    results.detail(QStringLiteral("text_bytes"), double(size));
    results.detail(QStringLiteral("resident_before_kb"), double(before));
    results.detail(QStringLiteral("resident_peak_kb"), double(top));
    results.detail(QStringLiteral("resident_after_kb"), double(after));
    peak.program = double(top - before) / 1024;
    peak.reference = sizeMb;
    kept.program = double(after - before) / 1024;
    kept.reference = 0;
    results.add(peak);
    results.add(kept);
    return results.finish();
}
