// End to end through the captorix executable, as a person uses it: a large text (50 MB unless
// told) and two 3840x2160 pictures (noise, and a screenshot-like one) copied by xclip, each
// timed from the moment xclip owns the clipboard (the server's XFixes report) until the
// program's file is complete: the text file at its full length, the .BMP in place (it
// takes its name only once it is complete). The references are timed from the same
// moment on the same xclip, with the program stopped: `xclip -o > file` for the text,
// `xclip -o -t image/png | convert png:- bmp:file` for the pictures.
//
// The executable saves pictures only with "Save to a file" chosen in its window, which is
// not kept in its settings: the driver chooses it with the keyboard (Tab to the bitmap
// options, Down to "Save to a file"), as a person would.
#include "bench/support/DriverArgs.h"
#include "bench/support/FileWait.h"
#include "bench/support/LargeText.h"
#include "bench/support/Measures.h"
#include "bench/support/Pictures.h"
#include "bench/support/SelectionWatch.h"
#include "bench/support/TimedRounds.h"
#include "tests/kit/ProgramRun.h"
#include "tests/kit/ProgramWindows.h"
#include "tests/kit/Xclip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <chrono>
#include <functional>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The .BMP files in a folder that are complete (not a save's temporary).
QStringList bitmaps(const QDir& folder) {
    QStringList names;
    for (const QString& name : folder.entryList(QDir::Files))
        if (name.endsWith(QLatin1String(".BMP")) && !name.startsWith(QLatin1Char('.')))
            names.push_back(name);
    return names;
}

// A pause of random length up to one poll period (200 ms) before each copy, so that copies
// fall at random points of a polling program's cycle, as a person's do; a copy right after
// the clipboard was emptied would come just after a poll each time. The same for the
// references, so that the two sides wait alike. Before it, what this driver wrote (the text
// to copy, the files it removed) is put on the disk, so that a side that flushes its own
// file does not wait for the driver's writes as well.
void pauseBeforeCopy() {
    ::sync();
    static QRandomGenerator random(50);
    QThread::usleep(random.bounded(200000u));
}

// One kind of copy, for the program and for its reference.
struct Kind {
    QString source;   // what xclip serves
    QString target;   // xclip's target (empty: text)
    QString pipeline; // the reference, reading the clipboard into "$0"
    qint64 textSize;  // for a text: what the text file holds after it (text + CR LF)
    bench::Measure measure;
    bench::TimedRounds timed;
    QList<double> programMs, referenceMs;
};

// Copies the kind's source by xclip and waits for `complete`; the time from ownership, or
// a failure.
std::optional<double> timeCopy(bench::SelectionWatch& watch, bench::FileWait& wait,
                               const Kind& kind, const std::function<bool()>& complete,
                               QString& why) {
    pauseBeforeCopy();
    watch.forget();
    XclipCopy xclip = XclipCopy::ofFile(kind.source, kind.target);
    const auto owned = watch.waitTaken(60s);
    if (!owned) {
        why = QStringLiteral("xclip did not take the clipboard");
        return std::nullopt;
    }
    const auto done = wait.until(complete, 60s);
    if (!done) {
        why = QStringLiteral("the file was not complete within a minute");
        return std::nullopt;
    }
    // The program empties the clipboard once the file is complete: xclip ends then.
    xclip.waitEnded(10000);
    return msBetween(*owned, *done);
}

// The same copy read by the reference pipeline into `output`.
std::optional<double> timeReference(bench::SelectionWatch& watch, const Kind& kind,
                                    const QString& output, QString& why) {
    QFile::remove(output);
    pauseBeforeCopy();
    watch.forget();
    XclipCopy xclip = XclipCopy::ofFile(kind.source, kind.target);
    const auto owned = watch.waitTaken(60s);
    if (!owned) {
        why = QStringLiteral("xclip did not take the clipboard");
        return std::nullopt;
    }
    QProcess pipeline;
    pipeline.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pipeline.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), kind.pipeline, output});
    const bool ran = pipeline.waitForFinished(120000) && pipeline.exitCode() == 0;
    const auto done = Clock::now();
    if (!ran || QFileInfo(output).size() == 0) {
        why = QStringLiteral("the reference failed");
        return std::nullopt;
    }
    // xclip goes with this scope, and the clipboard is empty again.
    return msBetween(*owned, done);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bench::DriverArgs args(app, {bench::number("megabytes", "text size", "50"),
                                       bench::number("width", "width", "3840"),
                                       bench::number("height", "height", "2160"),
                                       bench::number("rounds", "rounds of each", "5")});
    const double megabytes = args.number(QStringLiteral("megabytes"));
    const auto size = static_cast<qsizetype>(megabytes * 1000 * 1000);
    const int width = args.integer(QStringLiteral("width"));
    const int height = args.integer(QStringLiteral("height"));
    const int rounds = args.integer(QStringLiteral("rounds"));

    bench::Results results(QStringLiteral("end_to_end"), args.out());
    const QString note =
        QStringLiteral("the executable, from ownership; median of %1 rounds after one warm-up")
            .arg(rounds);
    const QString pictureSize = QStringLiteral("%1x%2").arg(width).arg(height);
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/captorix-e2e-XXXXXX"));
    const QDir folder(scratch.path());
    // A picture copied as a PNG, beside the same PNG turned into a .BMP file by convert.
    const auto picture = [&](const QString& name, const QString& what) {
        return Kind{
            folder.filePath(name + QStringLiteral(".png")),
            QStringLiteral("image/png"),
            QStringLiteral("xclip -o -selection clipboard -t image/png | convert png:- bmp:\"$0\""),
            0,
            bench::Measure(
                QStringLiteral("e2e_bitmap_") + name,
                QStringLiteral("large bitmap end to end: %1 %2 PNG to .BMP").arg(pictureSize, what),
                QStringLiteral("ms"), QStringLiteral("xclip -o | convert"),
                {bench::BarKind::RatioBelow, 1, QStringLiteral("faster (< 1x)")}),
            {},
            {},
            {}};
    };
    QList<Kind> kinds{
        {folder.filePath(QStringLiteral("text.txt")),
         {},
         QStringLiteral("xclip -o -selection clipboard > \"$0\""),
         size + 2,
         bench::Measure(
             QStringLiteral("e2e_text"),
             QStringLiteral("large text end to end: %1 MB to the text file").arg(megabytes),
             QStringLiteral("ms"), QStringLiteral("xclip -o > file"),
             {bench::BarKind::RatioAtMost, 1.2, QStringLiteral("at most 1.2x")}),
         {},
         {},
         {}},
        picture(QStringLiteral("noise"), QStringLiteral("noise")),
        picture(QStringLiteral("screenshot"), QStringLiteral("screenshot-like"))};
    for (Kind& k : kinds)
        k.measure.note = note;
    const auto giveUp = [&](const QString& why) {
        for (const Kind& k : kinds)
            results.unavailable(k.measure, why);
        return results.finish();
    };

    if (!scratch.isValid() || !bench::noisePicture(width, height).save(kinds[1].source, "PNG") ||
        !bench::screenshotPicture(width, height).save(kinds[2].source, "PNG"))
        return giveUp(QStringLiteral("cannot write the pictures"));
    auto watch = bench::SelectionWatch::connect();
    if (!watch || !watch->waitEmpty(5s))
        return giveUp(QStringLiteral("the clipboard is not empty"));

    // The program's rounds. Round -1 of each kind warms up (the first large read, the picture
    // reader, the file system's caches) and is not counted.
    {
        auto run = ProgramRun::inOwnFolder(args.captorix());
        if (!run || !run->started())
            return giveUp(QStringLiteral("the program did not start"));
        const bool chosen = chooseSaveToAFile(run->pid());
        const QString textFile = run->file(QStringLiteral("screen.TXT"));
        const QDir programFolder(run->folder());
        bench::FileWait wait(run->folder());
        for (int k = 0; k < kinds.size(); ++k) {
            Kind& kind = kinds[k];
            if (k > 0 && !chosen) {
                kind.timed.fail(0, QStringLiteral("\"Save to a file\" could not be chosen"));
                continue;
            }
            for (int round = -1; round < rounds; ++round) {
                QString why;
                const std::optional<double> ms = [&]() -> std::optional<double> {
                    if (!kind.target.isEmpty()) {
                        const QStringList before = bitmaps(programFolder);
                        const auto taken = timeCopy(
                            *watch, wait, kind,
                            [&] { return bitmaps(programFolder).size() > before.size(); }, why);
                        for (const QString& name : bitmaps(programFolder))
                            QFile::remove(programFolder.filePath(name));
                        return taken;
                    }
                    const QByteArray text = bench::largeText(size, round + 100);
                    QFile::remove(textFile);
                    if (!writeFile(kind.source, text)) {
                        why = QStringLiteral("cannot write the text");
                        return std::nullopt;
                    }
                    const auto taken = timeCopy(
                        *watch, wait, kind,
                        [&] { return QFileInfo(textFile).size() >= kind.textSize; }, why);
                    // The bytes as copied, checked in the last round.
                    QFile file(textFile);
                    if (taken && round + 1 == rounds &&
                        (!file.open(QIODevice::ReadOnly) || file.readAll() != text + "\r\n")) {
                        why = QStringLiteral("the text file differs from the text");
                        return std::nullopt;
                    }
                    return taken;
                }();
                if (!ms) {
                    kind.timed.fail(round, why);
                    watch->waitEmpty(10s);
                } else if (round >= 0) {
                    kind.programMs.push_back(*ms);
                }
            }
        }
        QFile::remove(textFile);
        if (!run->running())
            return giveUp(QStringLiteral("the program ended during the rounds"));
    }

    // The references, on the same copies with the program stopped.
    for (Kind& kind : kinds) {
        const QString output = folder.filePath(QStringLiteral("reference.out"));
        for (int round = -1; round < rounds; ++round) {
            if (kind.target.isEmpty() &&
                !writeFile(kind.source, bench::largeText(size, round + 100)))
                return giveUp(QStringLiteral("cannot write the text"));
            QString why;
            const auto ms = timeReference(*watch, kind, output, why);
            if (!ms)
                kind.timed.fail(round, QStringLiteral("reference: ") + why);
            else if (round >= 0)
                kind.referenceMs.push_back(*ms);
            watch->waitEmpty(10s);
        }
        QFile::remove(output);
        // Paired by round: the program's rounds beside the reference's.
        for (qsizetype i = 0; i < std::min(kind.programMs.size(), kind.referenceMs.size()); ++i)
            kind.timed.add(kind.programMs[i], kind.referenceMs[i]);
    }

    for (Kind& kind : kinds) {
        kind.timed.report(results, kind.measure, kind.measure.id + QLatin1Char('_'));
    }
    results.detail(QStringLiteral("text_bytes"), double(size));
    results.detail(QStringLiteral("noise_png_bytes"), double(QFileInfo(kinds[1].source).size()));
    results.detail(QStringLiteral("screenshot_png_bytes"),
                   double(QFileInfo(kinds[2].source).size()));
    return results.finish();
}
