// Texts of several sizes (1 KB, 1 MB, 50 MB and 300 MB unless told) copied by xclip, through
// the captorix executable beside the floor of an event-driven capturer (xcb_capture, a bare
// xcb program that writes the same bytes and syncs them) and beside `xclip -o > file`. Two
// figures each, from the moment xclip owns the clipboard (the server's XFixes report): until
// the text file holds the whole line (seen through inotify), and until the clipboard is
// emptied, which both capturers do only once the line is flushed to the disk. xclip -o has no
// flush: it stands beside the first figure only.
//
// The three take turns by blocks of rounds (program, floor, xclip, then the next block starts
// one further on), each capturer started afresh for its block, so that the load of a busy
// machine falls on all of them alike; every figure is the median of its rounds, with their
// smallest and largest. The first round of each block warms up (the capturer's first read,
// its new file) and is not counted: the others append to a file that exists, as a person's
// captures do. A file past 64 MB is cut back to empty before a round, untimed.
//
// For the smaller texts (up to 50 MB unless told) the program runs a further turn with its
// appends unguarded (a folder where it keeps the note of an append under way, so that none
// can be kept): what the torn-append protection, a note written and flushed before each
// append, costs, measured; the program keeps the protection. For the larger ones (from 1 MB
// unless told) the floor runs a further turn keeping every piece until the text is flushed
// (xcb_capture --keep), as the program must, to write the text to another file when its own
// fails: what holding the text costs (memory of its own for every piece, none reused). For the
// smaller ones (up to 1 MB unless told) the floor runs a further turn asking the owner for its
// targets beside the text, ahead of it, as the program must, to know whether a picture is
// offered too (xcb_capture --targets-first): what asking costs.
#include "bench/support/DriverArgs.h"
#include "bench/support/FileWait.h"
#include "bench/support/LargeText.h"
#include "bench/support/Measures.h"
#include "bench/support/SelectionWatch.h"
#include "bench/support/Stats.h"
#include "tests/kit/ProgramRun.h"
#include "tests/kit/Xclip.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

QJsonArray asJson(const std::vector<double>& v) {
    QJsonArray a;
    for (double x : v)
        a.push_back(x);
    return a;
}

// "1k", "50m": decimal kilobytes and megabytes, as the table names them.
qsizetype parseSize(const QString& text) {
    const QChar unit = text.isEmpty() ? QChar() : text.back().toLower();
    const double scale = unit == QLatin1Char('k') ? 1e3 : unit == QLatin1Char('m') ? 1e6 : 1;
    const QString digits = scale == 1 ? text : text.chopped(1);
    return static_cast<qsizetype>(digits.toDouble() * scale);
}

QString sizeLabel(qsizetype bytes) {
    return bytes >= 1000000 ? QStringLiteral("%1 MB").arg(double(bytes) / 1e6)
           : bytes >= 1000  ? QStringLiteral("%1 KB").arg(double(bytes) / 1e3)
                            : QStringLiteral("%1 B").arg(bytes);
}

// The median of the rounds and their spread, as the program's figure or the reference's.
void fillProgram(bench::Measure& m, const std::vector<double>& rounds) {
    m.program = bench::median(rounds);
    m.programSpread = bench::Spread::of(rounds);
}

void fillReference(bench::Measure& m, const std::vector<double>& rounds) {
    m.reference = bench::median(rounds);
    m.referenceSpread = bench::Spread::of(rounds);
}

struct Figures {
    std::vector<double> whole, flushed;
    QStringList failures;
};

enum class Side { Program, Floor, Xclip, Unguarded, KeepingFloor, AskingFloor };

// One copy into a capturer that runs: ownership to the whole line, and to the emptying.
bool captureRound(bench::SelectionWatch& watch, const QString& source, const QString& file,
                  qsizetype size, Figures& into, bool counted) {
    const qint64 before = QFileInfo(file).size();
    const qint64 expected =
        (before > (qint64(64) << 20) ? 0 : std::max<qint64>(before, 0)) + size + 2;
    if (before > (qint64(64) << 20))
        ::truncate(QFile::encodeName(file).constData(), 0);
    // What this driver wrote is on the disk first: a capturer flushing its file is not to
    // wait for the driver's writes as well.
    ::sync();
    static QRandomGenerator random(51);
    QThread::usleep(random.bounded(50000u));
    bench::FileWait files(QFileInfo(file).absolutePath());
    std::optional<Clock::time_point> whole;
    watch.forget();
    std::thread waiter([&] { whole = files.size(file, expected, 120s); });
    XclipCopy xclip = XclipCopy::ofFile(source);
    const auto owned = watch.waitTaken(60s);
    const auto emptied = owned ? watch.waitEmptied(120s) : std::nullopt;
    waiter.join();
    xclip.waitEnded(10000);
    const bool exact = QFileInfo(file).size() == expected;
    if (!owned || !whole || !emptied || !exact) {
        into.failures.push_back(!owned     ? QStringLiteral("xclip did not take the clipboard")
                                : !emptied ? QStringLiteral("the clipboard was not emptied")
                                : !exact   ? QStringLiteral("the file does not hold the text once")
                                           : QStringLiteral("the line did not reach the file"));
        watch.waitEmpty(10s);
        return false;
    }
    if (counted) {
        into.whole.push_back(msBetween(*owned, *whole));
        into.flushed.push_back(msBetween(*owned, *emptied));
    }
    return true;
}

// The same copy read by `xclip -o > file`, timed from ownership to its end.
bool xclipRound(bench::SelectionWatch& watch, const QString& source, const QString& output,
                Figures& into, bool counted) {
    QFile::remove(output);
    ::sync();
    static QRandomGenerator random(52);
    QThread::usleep(random.bounded(50000u));
    watch.forget();
    std::optional<double> ms;
    {
        XclipCopy xclip = XclipCopy::ofFile(source);
        const auto owned = watch.waitTaken(60s);
        if (owned) {
            QProcess out;
            out.setStandardOutputFile(output, QIODevice::Truncate);
            out.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            out.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                QStringLiteral("clipboard")});
            if (out.waitForFinished(120000) && out.exitCode() == 0)
                ms = msBetween(*owned, Clock::now());
        }
    } // xclip goes, and the clipboard is empty again
    watch.waitEmpty(10s);
    if (!ms) {
        into.failures.push_back(QStringLiteral("xclip -o failed"));
        return false;
    }
    if (counted)
        into.whole.push_back(*ms);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bench::DriverArgs args(
        app, {bench::program("xcb-capture", "the floor"),
              {QStringLiteral("sizes"), QStringLiteral("text sizes, comma-separated (1k, 50m)"),
               QStringLiteral("list"), QStringLiteral("1k,1m,50m,300m")},
              {QStringLiteral("rounds"), QStringLiteral("counted rounds of each size"),
               QStringLiteral("list"), QStringLiteral("21,15,9,6")},
              bench::number("blocks", "blocks the rounds are taken in", "3"),
              {QStringLiteral("unguarded-up-to"),
               QStringLiteral("the sizes also measured with the appends unguarded"),
               QStringLiteral("size"), QStringLiteral("50m")},
              {QStringLiteral("keeping-from"),
               QStringLiteral("the sizes also measured by a floor that keeps the text"),
               QStringLiteral("size"), QStringLiteral("1m")},
              {QStringLiteral("asking-up-to"),
               QStringLiteral("the sizes also measured by a floor that asks for the targets"),
               QStringLiteral("size"), QStringLiteral("1m")}});
    const qsizetype unguardedUpTo = parseSize(args.text(QStringLiteral("unguarded-up-to")));
    const qsizetype keepingFrom = parseSize(args.text(QStringLiteral("keeping-from")));
    const qsizetype askingUpTo = parseSize(args.text(QStringLiteral("asking-up-to")));
    QList<qsizetype> sizes;
    for (const QString& s : args.text(QStringLiteral("sizes")).split(QLatin1Char(',')))
        sizes.push_back(parseSize(s));
    QList<int> roundsOf;
    for (const QString& r : args.text(QStringLiteral("rounds")).split(QLatin1Char(',')))
        roundsOf.push_back(std::max(1, r.toInt()));
    const int blocks = std::max(1, args.integer(QStringLiteral("blocks")));

    bench::Results results(QStringLiteral("text_sizes"), args.out());
    const QString floorName = QStringLiteral("xcb_capture");
    struct Rows {
        qsizetype size;
        int rounds;
        bench::Measure whole, flushed, unguardedWhole, unguardedFlushed;
    };
    QList<Rows> rows;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const qsizetype size = sizes[i];
        const QString label = sizeLabel(size);
        const bool small = size <= 100000;
        const QString id = QStringLiteral("text_%1").arg(size);
        Rows r{
            size,
            roundsOf.value(i, roundsOf.back()),
            bench::Measure(id + QStringLiteral("_whole"),
                           QStringLiteral("text %1: ownership to the whole line").arg(label),
                           QStringLiteral("ms"), floorName,
                           small ? bench::Bar{}
                                 : bench::Bar{bench::BarKind::RatioAtMost, 1.2,
                                              QStringLiteral("at most 1.2x")}),
            bench::Measure(
                id + QStringLiteral("_flushed"),
                QStringLiteral("text %1: ownership to flushed and emptied").arg(label),
                QStringLiteral("ms"), floorName,
                small ? bench::Bar{bench::BarKind::RatioAtMost, 1.5, QStringLiteral("at most 1.5x")}
                      : bench::Bar{}),
            bench::Measure(
                id + QStringLiteral("_unguarded_whole"),
                QStringLiteral("text %1: to the whole line, appends unguarded").arg(label),
                QStringLiteral("ms"), floorName),
            bench::Measure(
                id + QStringLiteral("_unguarded_flushed"),
                QStringLiteral("text %1: to flushed and emptied, appends unguarded").arg(label),
                QStringLiteral("ms"), floorName)};
        r.unguardedWhole.note = r.unguardedFlushed.note =
            QStringLiteral("the executable with no note of its appends kept (the torn-append "
                           "protection off): what the protection costs");
        r.whole.note = r.flushed.note =
            QStringLiteral("the executable beside the floor and xclip -o, in turns by blocks "
                           "of rounds; median [min-max]");
        rows.push_back(r);
    }

    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/captorix-sizes-XXXXXX"));
    auto watch = bench::SelectionWatch::connect();
    if (!scratch.isValid() || !watch || !watch->waitEmpty(5s)) {
        for (const Rows& r : rows) {
            results.unavailable(r.whole, QStringLiteral("the clipboard is not empty"));
            results.unavailable(r.flushed, QStringLiteral("the clipboard is not empty"));
        }
        return results.finish();
    }
    const QDir folder(scratch.path());
    const QString source = folder.filePath(QStringLiteral("source.txt"));
    const QString received = folder.filePath(QStringLiteral("received.txt"));

    QJsonObject details;
    int tag = 1000;
    for (Rows& r : rows) {
        Figures program, floor, xclip, unguarded, keeping, asking;
        const bool withUnguarded = r.size <= unguardedUpTo;
        std::vector<Side> sides{Side::Program, Side::Floor, Side::Xclip};
        if (withUnguarded)
            sides.push_back(Side::Unguarded);
        if (r.size >= keepingFrom)
            sides.push_back(Side::KeepingFloor);
        if (r.size <= askingUpTo)
            sides.push_back(Side::AskingFloor);
        const auto figuresOf = [&](Side side) -> Figures& {
            switch (side) {
            case Side::Program:
                return program;
            case Side::Floor:
                return floor;
            case Side::Xclip:
                return xclip;
            case Side::Unguarded:
                return unguarded;
            case Side::KeepingFloor:
                return keeping;
            case Side::AskingFloor:
                return asking;
            }
            return program;
        };
        const int perBlock = (r.rounds + blocks - 1) / blocks;
        for (int block = 0; block < blocks; ++block) {
            const int counted = std::min(perBlock, r.rounds - block * perBlock);
            if (counted <= 0)
                break;
            for (std::size_t turn = 0; turn < sides.size(); ++turn) {
                const Side side = sides[(std::size_t(block) + turn) % sides.size()];
                std::unique_ptr<ProgramRun> run;
                QString file;
                if (side == Side::Program || side == Side::Unguarded) {
                    Figures& into = side == Side::Program ? program : unguarded;
                    // Unguarded: a folder, made before the start, where the program keeps
                    // the note of an append under way: it cannot make the note.
                    run = ProgramRun::inOwnFolder(args.captorix(), {}, [&](const QString& folder) {
                        return side != Side::Unguarded ||
                               QDir(folder).mkdir(QStringLiteral(".captorix-append"));
                    });
                    if (!run || !run->started()) {
                        into.failures.push_back(QStringLiteral("the program did not start"));
                        continue;
                    }
                    QThread::msleep(500); // past the start-up
                    file = run->file(QStringLiteral("screen.TXT"));
                } else if (side == Side::Floor || side == Side::KeepingFloor ||
                           side == Side::AskingFloor) {
                    QStringList floorArgs{QStringLiteral("captured.txt")};
                    if (side == Side::KeepingFloor)
                        floorArgs.prepend(QStringLiteral("--keep"));
                    if (side == Side::AskingFloor)
                        floorArgs.prepend(QStringLiteral("--targets-first"));
                    run = ProgramRun::other(args.text(QStringLiteral("xcb-capture")), floorArgs);
                    if (!run) {
                        figuresOf(side).failures.push_back(
                            QStringLiteral("xcb_capture did not start"));
                        continue;
                    }
                    QThread::msleep(300);
                    file = run->file(QStringLiteral("captured.txt"));
                }
                for (int round = -1; round < counted; ++round) {
                    QFile text(source);
                    if (!text.open(QIODevice::WriteOnly) ||
                        text.write(bench::largeText(r.size, ++tag)) != r.size)
                        return results.giveUp({r.whole, r.flushed},
                                              QStringLiteral("cannot write the text"));
                    text.close();
                    if (side == Side::Xclip)
                        xclipRound(*watch, source, received, xclip, round >= 0);
                    else
                        captureRound(*watch, source, file, r.size, figuresOf(side), round >= 0);
                }
                if (run)
                    run->stop();
            }
        }
        QFile::remove(received);
        QJsonObject d{{QStringLiteral("bytes"), double(r.size)},
                      {QStringLiteral("program_whole_ms"), asJson(program.whole)},
                      {QStringLiteral("program_flushed_ms"), asJson(program.flushed)},
                      {QStringLiteral("floor_whole_ms"), asJson(floor.whole)},
                      {QStringLiteral("floor_flushed_ms"), asJson(floor.flushed)},
                      {QStringLiteral("xclip_ms"), asJson(xclip.whole)},
                      {QStringLiteral("unguarded_whole_ms"), asJson(unguarded.whole)},
                      {QStringLiteral("unguarded_flushed_ms"), asJson(unguarded.flushed)},
                      {QStringLiteral("keeping_floor_whole_ms"), asJson(keeping.whole)},
                      {QStringLiteral("keeping_floor_flushed_ms"), asJson(keeping.flushed)},
                      {QStringLiteral("asking_floor_whole_ms"), asJson(asking.whole)},
                      {QStringLiteral("asking_floor_flushed_ms"), asJson(asking.flushed)}};
        for (const auto& [name, f] :
             {std::pair{"program", &program}, std::pair{"floor", &floor},
              std::pair{"xclip", &xclip}, std::pair{"unguarded", &unguarded},
              std::pair{"keeping_floor", &keeping}, std::pair{"asking_floor", &asking}})
            if (!f->failures.isEmpty())
                d.insert(QLatin1String(name) + QStringLiteral("_failures"),
                         QJsonArray::fromStringList(f->failures));
        details.insert(QString::number(r.size), d);

        if (program.whole.empty()) {
            const QString why = program.failures.isEmpty() ? QStringLiteral("no round completed")
                                                           : program.failures.first();
            results.unavailable(r.whole, why);
            results.unavailable(r.flushed, why);
            continue;
        }
        fillProgram(r.whole, program.whole);
        fillProgram(r.flushed, program.flushed);
        if (!xclip.whole.empty())
            r.whole.others.push_back(
                {QStringLiteral("xclip -o > file"), bench::median(xclip.whole)});
        if (!keeping.whole.empty()) {
            const QString keeper = QStringLiteral("floor keeping the text");
            r.whole.others.push_back({keeper, bench::median(keeping.whole)});
            r.flushed.others.push_back({keeper, bench::median(keeping.flushed)});
        }
        if (!asking.whole.empty()) {
            const QString asker = QStringLiteral("floor asking for the targets");
            r.whole.others.push_back({asker, bench::median(asking.whole)});
            r.flushed.others.push_back({asker, bench::median(asking.flushed)});
        }
        if (floor.whole.empty()) {
            const QString why = floor.failures.isEmpty() ? QStringLiteral("no round completed")
                                                         : floor.failures.first();
            results.withoutReference(r.whole, why);
            results.withoutReference(r.flushed, why);
            continue;
        }
        fillReference(r.whole, floor.whole);
        fillReference(r.flushed, floor.flushed);
        results.add(r.whole);
        results.add(r.flushed);
        if (!withUnguarded)
            continue;
        if (unguarded.whole.empty()) {
            const QString why = unguarded.failures.isEmpty() ? QStringLiteral("no round completed")
                                                             : unguarded.failures.first();
            results.unavailable(r.unguardedWhole, why);
            results.unavailable(r.unguardedFlushed, why);
            continue;
        }
        fillProgram(r.unguardedWhole, unguarded.whole);
        fillProgram(r.unguardedFlushed, unguarded.flushed);
        fillReference(r.unguardedWhole, floor.whole);
        fillReference(r.unguardedFlushed, floor.flushed);
        r.unguardedWhole.others.push_back({QStringLiteral("guarded"), r.whole.program});
        r.unguardedFlushed.others.push_back({QStringLiteral("guarded"), r.flushed.program});
        results.add(r.unguardedWhole);
        results.add(r.unguardedFlushed);
    }
    results.detail(QStringLiteral("sizes"), details);
    results.detail(QStringLiteral("blocks"), blocks);
    return results.finish();
}
