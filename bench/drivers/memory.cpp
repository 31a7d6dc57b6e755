// Memory over many small captures: the resident size of the program after 100 captures and
// after 10,000 (unless told), each a new small text that another program copied. The
// program's real parts run in this process (the Qt host, the main window, its watcher, the
// text file); the copying program is a thread with an X connection of its own, since
// thousands of xclip starts would take many minutes. Ticks are started by hand, and the
// window's events are handled between captures as the event loop would.
#include "bench/support/DriverArgs.h"
#include "bench/support/InProcess.h"
#include "bench/support/Measures.h"
#include "bench/support/ProcStats.h"
#include "tests/kit/SelectionOwner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>

#include <unistd.h>

int main(int argc, char** argv) {
    if (!InProcessProgram::prepare(argv))
        return 1;
    QApplication app(argc, argv);
    const bench::DriverArgs args(app,
                                 {bench::number("first", "captures before the first look", "100"),
                                  bench::number("captures", "captures in all", "10000")});
    const int first = args.integer(QStringLiteral("first"));
    const int captures = args.integer(QStringLiteral("captures"));

    bench::Results results(QStringLiteral("memory"), args.out());
    bench::Measure measure(QStringLiteral("memory_growth"),
                           QStringLiteral("memory: resident after %1 captures (ref: after %2)")
                               .arg(captures)
                               .arg(first),
                           QStringLiteral("MB"), QStringLiteral("after %1").arg(first),
                           {bench::BarKind::DifferenceAtMost, 2, QStringLiteral("within +2 MB")});

    InProcessProgram program;
    auto owner = SelectionOwner::connect();
    if (!owner || !program.start()) {
        results.unavailable(measure, QStringLiteral("the program did not start"));
        return results.finish();
    }
    const QString textFile = program.settings().textCaptureFile;
    const std::int64_t self = ::getpid();
    std::int64_t rssFirst = -1, rssLast = -1;
    QJsonArray curve; // [captures, kB] now and then, to see a slow climb
    int lost = 0;
    qint64 expected = QFileInfo(textFile).size();
    QElapsedTimer total;
    total.start();
    for (int i = 1; i <= captures; ++i) {
        const QByteArray text = "capture " + QByteArray::number(i).rightJustified(6, '0');
        expected += text.size() + 2;
        if (!owner->copy(text)) {
            ++lost;
            continue;
        }
        // The first tick normally takes it; a tick that comes before the server has told
        // the program of the new owner finds the clipboard empty and the next one takes it.
        QElapsedTimer t;
        t.start();
        while (QFileInfo(textFile).size() < expected && t.elapsed() < 5000) {
            program.tick();
            app.processEvents();
        }
        if (QFileInfo(textFile).size() < expected) {
            ++lost;
            expected = QFileInfo(textFile).size();
        }
        if (i == first)
            rssFirst = bench::residentKb(self);
        if (i % (captures / 20 > 0 ? captures / 20 : 1) == 0)
            curve.push_back(QJsonArray{i, double(bench::residentKb(self))});
    }
    app.processEvents();
    rssLast = bench::residentKb(self);
    results.detail(QStringLiteral("seconds"), double(total.elapsed()) / 1000);
    results.detail(QStringLiteral("lost"), lost);
    results.detail(QStringLiteral("rss_kb_curve"), curve);
    if (rssFirst < 0 || rssLast < 0 || lost > 0) {
        results.unavailable(measure, lost > 0 ? QStringLiteral("%1 captures lost").arg(lost)
                                              : QStringLiteral("too few captures"));
    } else {
        measure.program = double(rssLast) / 1024;
        measure.reference = double(rssFirst) / 1024;
        results.add(measure);
    }
    return results.finish();
}
