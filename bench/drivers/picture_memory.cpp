// Memory of a large picture: the captorix executable, with "Save to a file" chosen, saves a
// 16000x16000 RGBA picture (unless told another side) that xclip copies as a PNG. Its
// resident size is taken at rest after a first small picture, its highest resident size is
// started afresh there (clear_refs), and both are read again once the .BMP file is complete
// and the clipboard emptied: the peak growth during the capture, and what the capture left
// held a second later. The peak is set beside the size of the picture decoded (4 bytes a
// pixel), which the program holds once while it saves it; once the file is complete it keeps
// none, so what it holds a second later is within a few megabytes of its rest.
#include "bench/support/DriverArgs.h"
#include "bench/support/FileWait.h"
#include "bench/support/Measures.h"
#include "bench/support/ProcStats.h"
#include "tests/kit/PictureMaker.h"
#include "tests/kit/ProgramRun.h"
#include "tests/kit/ProgramWindows.h"
#include "tests/kit/Xclip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <chrono>

namespace {

using namespace std::chrono_literals;

QByteArray smallPng() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(30, 60, 90));
    return encoded(image);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bench::DriverArgs args(app, {bench::number("side", "width and height", "16000")});
    const int side = args.integer(QStringLiteral("side"));
    const double decodedMb = double(side) * side * 4 / (1 << 20);

    bench::Results results(QStringLiteral("picture_memory"), args.out());
    const QString size = QStringLiteral("%1x%1 RGBA").arg(side);
    bench::Measure peak(QStringLiteral("picture_peak"),
                        QStringLiteral("large picture: peak resident growth, %1 to .BMP").arg(size),
                        QStringLiteral("MB"), QStringLiteral("decoded picture"),
                        {bench::BarKind::RatioAtMost, 1.15, QStringLiteral("at most 1.15x")});
    bench::Measure retained(
        QStringLiteral("picture_retained"),
        QStringLiteral("large picture: resident growth kept after it, %1").arg(size),
        QStringLiteral("MB"), QStringLiteral("at rest before it"),
        {bench::BarKind::DifferenceAtMost, 5, QStringLiteral("within 5 MB of rest")});
    peak.note = retained.note = QStringLiteral("the executable; one capture");
    const auto giveUp = [&](const QString& why) {
        return results.giveUp({peak, retained}, why);
    };

    auto run = ProgramRun::inOwnFolder(args.captorix());
    if (!run || !run->started())
        return giveUp(QStringLiteral("the program did not start"));
    const QString png = run->file(QStringLiteral("large.png"));
    // Bands of two colours, all opaque: the PNG is a few megabytes, so that the picture itself
    // is what the program holds.
    if (!writeFile(png, largePng(quint32(side), quint32(side), PngMaker::Rgba)))
        return giveUp(QStringLiteral("cannot write the picture"));
    chooseSaveToAFile(run->pid());
    bench::FileWait wait(run->folder());
    const QString first = run->file(QStringLiteral("screen1.BMP"));
    const QString large = run->file(QStringLiteral("screen2.BMP"));
    {
        XclipCopy xclip(smallPng(), QStringLiteral("image/png"));
        if (!wait.until([&] { return QFileInfo::exists(first); }, 15s))
            return giveUp(QStringLiteral("\"Save to a file\" could not be chosen"));
        xclip.waitEnded(10000);
    }
    QThread::msleep(1000);
    const std::int64_t rest = bench::residentKb(run->pid());
    if (!bench::resetPeakResident(run->pid()))
        return giveUp(QStringLiteral("the highest resident size cannot be started afresh"));

    QElapsedTimer t;
    t.start();
    {
        XclipCopy xclip = XclipCopy::ofFile(png, QStringLiteral("image/png"));
        if (!wait.until([&] { return QFileInfo::exists(large); }, 300s))
            return giveUp(QStringLiteral("the program saved no bitmap within 5 minutes"));
        // The clipboard is emptied once the file is complete: xclip ends then.
        xclip.waitEnded(60000);
    }
    const double seconds = double(t.elapsed()) / 1000;
    const std::int64_t highest = bench::peakResidentKb(run->pid());
    QThread::msleep(1000);
    const std::int64_t after = bench::residentKb(run->pid());
    if (rest < 0 || highest < 0 || after < 0 || !run->running())
        return giveUp(QStringLiteral("the program ended"));

    results.detail(QStringLiteral("resident_at_rest_mb"), double(rest) / 1024);
    results.detail(QStringLiteral("png_bytes"), double(QFileInfo(png).size()));
    results.detail(QStringLiteral("bmp_bytes"), double(QFileInfo(large).size()));
    results.detail(QStringLiteral("seconds"), seconds);
    peak.program = double(highest - rest) / 1024;
    peak.reference = decodedMb;
    retained.program = double(after - rest) / 1024;
    retained.reference = 0;
    results.add(peak);
    results.add(retained);
    return results.finish();
}
