// The window beside clipboard owners that keep a reader busy: the longest time the main
// window's event loop did not run (a timer that wants to run every 5 ms tells) while a text of
// 50 MB (unless told) is moved from xclip into the text file, while a picture of 16000 x 16000
// (unless told) copied as a PNG is saved to a .BMP file, and beside an owner that lists a
// text and never answers; and the CPU the program spends beside a clipboard keeper that puts a
// 50 MB text back whenever the clipboard is emptied. The program's real parts run in this
// process, started as the executable starts them, its poll timer and the clipboard's notices
// running. CopyQ beside the same owners is the reference: its server's event loop cannot be
// timed from inside, so the time it takes to answer a command, beyond what a command takes at
// rest, stands for its longest wait.
#include "bench/support/Clocks.h"
#include "bench/support/Copyq.h"
#include "bench/support/DriverArgs.h"
#include "bench/support/InProcess.h"
#include "bench/support/LargeText.h"
#include "bench/support/Measures.h"
#include "tests/kit/PictureMaker.h"
#include "tests/kit/SelectionOwner.h"
#include "tests/kit/Xclip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// The longest time the event loop went without running, by a timer due every 5 ms.
class LoopWatch {
public:
    LoopWatch() {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    double longestMs() const { return double(std::max(m_longest, m_since.elapsed())); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Runs the event loop (sleeping while it has nothing to do) for `ms`.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename Done> bool runUntil(Done done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        runFor(10);
    }
    return true;
}

// CopyQ is no keeper: that bar is absolute.
const QString kNoPeer = QStringLiteral("none, an absolute bar");

// The longest wait of CopyQ's server beside the same owners, by commands sent one after the
// other: how much longer the slowest took than the median at rest (the command's own start
// and its round trip).
class CopyqWaits {
public:
    explicit CopyqWaits(bench::Copyq& copyq) : m_copyq(copyq) {
        QList<qint64> rest;
        for (int i = 0; i < 15; ++i)
            if (const auto ms = answerMs())
                rest.push_back(*ms);
        if (rest.size() < 10)
            return;
        std::sort(rest.begin(), rest.end());
        m_restMs = rest[rest.size() / 2];
    }
    bool ready() const { return m_restMs >= 0; }

    // Commands one after the other until `done` (asked between them) or `timeoutMs`; the
    // longest wait beyond rest, or nullopt when a command failed or `done` never came.
    template <typename Done> std::optional<double> longestUntil(Done done, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        qint64 longest = 0;
        while (t.elapsed() < timeoutMs) {
            const auto ms = answerMs();
            if (!ms)
                return std::nullopt;
            longest = std::max(longest, *ms);
            if (done())
                return double(std::max<qint64>(0, longest - m_restMs));
        }
        return std::nullopt;
    }

    // The length of its newest item, as its server holds it.
    qsizetype newestLength() const {
        const auto out = m_copyq.command({QStringLiteral("eval"), QStringLiteral("--"),
                                          QStringLiteral("print(count() ? read(0).length : -1)")});
        return out ? out->trimmed().toLongLong() : -1;
    }

private:
    std::optional<qint64> answerMs() const {
        QElapsedTimer t;
        t.start();
        if (!m_copyq.command({QStringLiteral("count")}, 60000))
            return std::nullopt;
        return t.elapsed();
    }

    bench::Copyq& m_copyq;
    qint64 m_restMs = -1;
};

struct PeerWaits {
    std::optional<double> transfer, silent;
    QString why;
    bool missing = false;
};

// CopyQ's waits beside the same owners, measured before the program starts (it would take
// the copies away).
PeerWaits copyqWaits(const QString& source, qsizetype size, int seconds) {
    PeerWaits peer;
    auto copyq = bench::Copyq::start(peer.why, peer.missing);
    if (!copyq)
        return peer;
    CopyqWaits waits(*copyq);
    if (!waits.ready()) {
        peer.why = QStringLiteral("CopyQ did not answer at rest");
    } else {
        {
            XclipCopy xclip = XclipCopy::ofFile(source);
            peer.transfer =
                waits.longestUntil([&] { return waits.newestLength() == size; }, 120000);
        }
        {
            SelectionOwner owner({{"UTF8_STRING", "never sent"}},
                                 SelectionOwner::Behaviour::ListOnly);
            QElapsedTimer t;
            t.start();
            peer.silent = waits.longestUntil([&] { return t.elapsed() >= seconds * 1000; },
                                             seconds * 1000 + 60000);
        }
        if (!peer.transfer || !peer.silent)
            peer.why = QStringLiteral("a command to CopyQ failed, or it never held the text");
    }
    copyq->stop();
    return peer;
}

} // namespace

int main(int argc, char** argv) {
    if (!InProcessProgram::prepare(argv))
        return 1;
    QApplication app(argc, argv);
    const bench::DriverArgs args(app,
                                 {bench::number("megabytes", "text size", "50"),
                                  bench::number("seconds", "seconds beside each owner", "5"),
                                  bench::number("side", "the picture's width and height", "16000"),
                                  {QStringLiteral("no-copyq"), QStringLiteral("leave CopyQ out")}});
    const double megabytes = args.number(QStringLiteral("megabytes"));
    const int seconds = args.integer(QStringLiteral("seconds"));
    const int side = args.integer(QStringLiteral("side"));
    const auto size = static_cast<qsizetype>(megabytes * 1000 * 1000);

    bench::Results results(QStringLiteral("responsiveness"), args.out());
    const bench::Bar window{bench::BarKind::ValueAtMost, 50, QStringLiteral("at most 50 ms")};
    bench::Measure transfer(
        QStringLiteral("window_during_transfer"),
        QStringLiteral("window: longest wait of the event loop, %1 MB transfer").arg(megabytes),
        QStringLiteral("ms"), QStringLiteral("CopyQ"), window);
    transfer.note = QStringLiteral("from the copy until the text is in the file and emptied");
    bench::Measure picture(
        QStringLiteral("window_during_picture"),
        QStringLiteral("window: longest wait of the event loop, %1x%1 picture saved").arg(side),
        QStringLiteral("ms"), kNoPeer, window);
    picture.note = QStringLiteral("from the copy (PNG, \"Save to a file\") until the .BMP is in "
                                  "place and the clipboard emptied");
    bench::Measure silent(QStringLiteral("window_beside_silent_owner"),
                          QStringLiteral("window: longest wait of the event loop, silent owner"),
                          QStringLiteral("ms"), QStringLiteral("CopyQ"), window);
    silent.note = QStringLiteral("%1 s beside an owner that never answers").arg(seconds);
    bench::Measure keeper(QStringLiteral("cpu_beside_keeper"),
                          QStringLiteral("CPU beside a keeper of a %1 MB text").arg(megabytes),
                          QStringLiteral("% of a core"), kNoPeer,
                          {bench::BarKind::ValueAtMost, 5, QStringLiteral("at most 5%")});
    keeper.note = QStringLiteral("%1 s after its text was captured; the keeper puts it back "
                                 "150 ms after each emptying")
                      .arg(seconds);

    const QString source =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("source.txt"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(bench::largeText(size, 1)) != size)
            return 1;
    }
    PeerWaits peer;
    if (args.isSet(QStringLiteral("no-copyq"))) {
        peer.why = QStringLiteral("left out (--no-copyq)");
        peer.missing = true;
    } else {
        peer = copyqWaits(source, size, seconds);
    }
    const auto withPeer = [&](bench::Measure& m, const std::optional<double>& ms) {
        if (ms) {
            m.reference = *ms;
            results.add(m);
        } else {
            results.withoutReference(m, peer.why, peer.missing);
        }
    };

    InProcessProgram program;
    if (!program.start())
        return results.giveUp({transfer, picture, silent, keeper},
                              QStringLiteral("the program did not start"));
    program.runAsTheExecutable();
    const QString textFile = program.settings().textCaptureFile;

    {
        QFile::remove(textFile);
        LoopWatch loop;
        XclipCopy xclip = XclipCopy::ofFile(source);
        const bool done = runUntil([&] { return xclip.released(); }, 120000) &&
                          QFileInfo(textFile).size() == size + 2;
        transfer.program = loop.longestMs();
        if (done)
            withPeer(transfer, peer.transfer);
        else
            results.unavailable(transfer, QStringLiteral("the text did not reach the file"));
    }

    {
        // Bands of two colours, all opaque: the PNG is small, the picture itself is large.
        const QString png =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("large.png"));
        QFile file(png);
        const QByteArray bytes = largePng(quint32(side), quint32(side), PngMaker::Rgba);
        const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        file.close();
        program.window().Option2->setChecked(true); // "Save to a file"
        program.settings().bitmapCounter.clear();
        const QString saved = program.settings().bitmapBaseName + QStringLiteral("1.BMP");
        QFile::remove(saved);
        if (!written) {
            results.unavailable(picture, QStringLiteral("cannot write the picture"));
        } else {
            LoopWatch loop;
            XclipCopy xclip = XclipCopy::ofFile(png, QStringLiteral("image/png"));
            const bool done =
                runUntil([&] { return xclip.released(); }, 300000) && QFileInfo::exists(saved);
            picture.program = loop.longestMs();
            if (done)
                results.add(picture);
            else
                results.unavailable(picture, QStringLiteral("the picture was not saved"));
        }
        program.window().Option1->setChecked(true);
        QFile::remove(saved);
        QFile::remove(png);
    }

    {
        LoopWatch loop;
        SelectionOwner owner({{"UTF8_STRING", "never sent"}}, SelectionOwner::Behaviour::ListOnly);
        runFor(seconds * 1000);
        silent.program = loop.longestMs();
        if (owner.owns() && owner.dataRequests() >= 1)
            withPeer(silent, peer.silent);
        else
            results.unavailable(silent, QStringLiteral("the silent owner was never asked"));
    }

    {
        QFile::remove(textFile);
        std::unique_ptr<SelectionOwner> restorer =
            SelectionOwner::connect(SelectionOwner::Behaviour::Restore);
        const QByteArray text = bench::largeText(size, 2);
        if (!restorer || !restorer->copy(text)) {
            results.unavailable(keeper, QStringLiteral("the keeper did not take the clipboard"));
        } else {
            restorer->restoreWith({{"UTF8_STRING", text}}, 150);
            const bool captured =
                runUntil([&] { return QFileInfo(textFile).size() == size + 2; }, 120000);
            runFor(1000); // the first put-back
            const double cpu0 = bench::processCpuMs();
            QElapsedTimer t;
            t.start();
            runFor(seconds * 1000);
            keeper.program = 100 * (bench::processCpuMs() - cpu0) / double(t.elapsed());
            if (captured && QFileInfo(textFile).size() == size + 2)
                results.add(keeper);
            else
                results.unavailable(keeper, QStringLiteral("the keeper's text was not captured "
                                                           "exactly once"));
        }
    }
    QFile::remove(source);
    QFile::remove(textFile);
    return results.finish();
}
