// The in-process pieces that touch files, on real files in a temporary folder: the text
// append (PosixFiles), alone and as many small captures beside written and synced floors,
// the .BMP save of a picture (BmpPictureFiles through PosixFiles) and the settings read at
// start-up (Settings::readSettings).
#include "core/Settings.h"
#include "host/BmpPictureFiles.h"
#include "host/posix/PosixFiles.h"
#include "tests/support/BmpBytes.h"
#include "tests/support/WholeAppend.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

QImage noisyPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0x3f3f3fu) | qRgb(x % 192, y % 192, 96);
    }
    return image;
}

// One capture appended to a text file; the file starts again empty (untimed) once it holds
// 64 MB or 256 captures, so that it does not grow without end.
void BM_TextAppend(benchmark::State& state) {
    QTemporaryDir dir;
    host::PosixFiles files;
    const QString path = dir.filePath(QStringLiteral("screen.TXT"));
    QByteArray line(state.range(0), 'x');
    line.append("\r\n");
    int captures = 0;
    for (auto _ : state) {
        if (++captures > 256 || qint64(captures) * line.size() > (qint64(64) << 20)) {
            state.PauseTiming();
            QFile::remove(path);
            captures = 1;
            state.ResumeTiming();
        }
        appendWhole(files, path, line);
    }
    state.SetBytesProcessed(state.iterations() * line.size());
}
BENCHMARK(BM_TextAppend)->Arg(64)->Arg(1 << 20)->Arg(50'000'000)->Unit(benchmark::kMicrosecond);

// The cost of making each small capture durable. N captures of a short line, one after the
// other, into a new file in a temporary folder, three ways: through the program's append
// (a whole append through PosixFiles, whatever it does to make a capture durable), and two floors
// beside it: the same bytes written with open, write and close, and the same with fdatasync before
// the close, which is what a capture on the disk before the clipboard is emptied costs at
// least. The program's figure is shown beside the synced floor.
constexpr std::string_view kSmallCapture = "a small capture, as a word or a line copied\r\n";

void rawAppend(const QByteArray& path, bool sync) {
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::write(fd, kSmallCapture.data(), kSmallCapture.size()) !=
        static_cast<ssize_t>(kSmallCapture.size()))
        std::abort();
    if (sync)
        ::fdatasync(fd);
    ::close(fd);
}

template <typename Append> void smallCaptures(benchmark::State& state, Append append) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.TXT"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
        for (int64_t i = 0; i < state.range(0); ++i)
            append(path);
    }
    state.counters["captures"] = benchmark::Counter(double(state.iterations() * state.range(0)),
                                                    benchmark::Counter::kIsRate);
}

void BM_SmallCaptures(benchmark::State& state) {
    host::PosixFiles files;
    const QByteArray line(kSmallCapture.data(), qsizetype(kSmallCapture.size()));
    smallCaptures(state, [&](const QString& path) { appendWhole(files, path, line); });
    state.SetLabel("vs BM_SmallCapturesSynced/" + std::to_string(state.range(0)));
}
void BM_SmallCapturesWritten(benchmark::State& state) {
    smallCaptures(state, [](const QString& path) { rawAppend(QFile::encodeName(path), false); });
}
void BM_SmallCapturesSynced(benchmark::State& state) {
    smallCaptures(state, [](const QString& path) { rawAppend(QFile::encodeName(path), true); });
}
BENCHMARK(BM_SmallCaptures)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallCapturesWritten)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallCapturesSynced)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond);

// A picture encoded as a 24-bit .BMP, in memory only.
void BM_BmpEncode(benchmark::State& state) {
    const QImage picture = noisyPicture(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bmpBytes(picture));
    state.SetBytesProcessed(state.iterations() * picture.sizeInBytes());
}
BENCHMARK(BM_BmpEncode)->Args({64, 64})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// A picture saved as a .BMP file: encoded row by row into an unnamed file beside the target,
// made durable and given the target's name.
void BM_BmpSave(benchmark::State& state) {
    QTemporaryDir dir;
    host::PosixFiles files;
    host::BmpPictureFiles pictures(files);
    const QImage picture = noisyPicture(int(state.range(0)), int(state.range(1)));
    const QString path = dir.filePath(QStringLiteral("screen1.BMP"));
    for (auto _ : state)
        pictures.saveBitmap(picture, path);
    state.SetBytesProcessed(state.iterations() * picture.sizeInBytes());
}
BENCHMARK(BM_BmpSave)->Args({64, 64})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// The settings file read as at start-up.
void BM_ReadSettings(benchmark::State& state) {
    QTemporaryDir dir;
    host::PosixFiles files;
    Settings settings(files, ProgramPaths::fromReportedFolder(dir.path()));
    settings.resetSettings();
    for (auto _ : state) {
        settings.readSettings();
        benchmark::DoNotOptimize(settings.textCaptureFile);
    }
}
BENCHMARK(BM_ReadSettings)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
