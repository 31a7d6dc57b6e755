// Idle tick: X round trips per tick, counted on the wire. The captorix executable and the
// bare reference (xcb_poll) each talk to the display through an xtrace proxy of their own;
// once the program has started up and settled, every reply the server sends it during the
// window is one round trip it waited for (pipelined requests would each count: an upper
// bound). Ticks in the window: seconds x 5.
#include "bench/support/Measures.h"
#include "bench/support/ProgramRun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <memory>

#include <xcb/xcb.h>

namespace {

// A display number nobody uses: no socket and no lock file.
int freeDisplay(int from) {
    for (int n = from; n < from + 200; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return n;
    return -1;
}

// An xtrace proxy that offers a fake display and logs every request and reply.
class Proxy final {
public:
    Proxy(const QString& xtrace, int fake, const QString& log) : m_fake(fake), m_log(log) {
        m_run = bench::ProgramRun::start(
            xtrace, {QStringLiteral("-d"), QString::fromLocal8Bit(qgetenv("DISPLAY")),
                     QStringLiteral("-D"), QStringLiteral(":%1").arg(fake), QStringLiteral("-n"),
                     QStringLiteral("-k"), QStringLiteral("-o"), log});
        for (int i = 0; i < 100 && !ready(); ++i)
            QThread::msleep(20);
    }
    ~Proxy() {
        if (m_run)
            m_run->stop();
        // xtrace leaves its socket behind when it is stopped.
        QFile::remove(socket());
    }
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    // Ready once a client gets through to the display behind it.
    bool ready() const {
        if (!m_run || !m_run->running() || !QFile::exists(socket()))
            return false;
        xcb_connection_t* c = xcb_connect(qPrintable(display()), nullptr);
        const bool through = xcb_connection_has_error(c) == 0;
        xcb_disconnect(c);
        return through;
    }
    QString socket() const { return QStringLiteral("/tmp/.X11-unix/X%1").arg(m_fake); }
    QString display() const { return QStringLiteral(":%1").arg(m_fake); }
    qint64 logSize() const { return QFile(m_log).size(); }

    // Replies and requests logged between two offsets of the log.
    void count(qint64 from, qint64 to, int& replies, int& requests) const {
        QFile file(m_log);
        replies = requests = 0;
        if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
            return;
        const QByteArray window = file.read(to - from);
        for (const QByteArray& line : window.split('\n')) {
            // "NNN:<:SEQ:..: Request(..)" and "NNN:>:SEQ:..: Reply to ..."
            if (line.contains(":<:") && line.contains(": Request("))
                ++requests;
            else if (line.contains(":>:") && line.contains(": Reply to "))
                ++replies;
        }
    }

private:
    int m_fake;
    QString m_log;
    std::unique_ptr<bench::ProgramRun> m_run;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    args.addOptions(
        {{QStringLiteral("out"), QStringLiteral("results file"), QStringLiteral("file")},
         {QStringLiteral("captorix"), QStringLiteral("executable"), QStringLiteral("path")},
         {QStringLiteral("xcb-poll"), QStringLiteral("reference"), QStringLiteral("path")},
         {QStringLiteral("fake-display"),
          QStringLiteral("first of the two display numbers the proxies offer"),
          QStringLiteral("n")},
         {QStringLiteral("seconds"), QStringLiteral("window"), QStringLiteral("s"),
          QStringLiteral("10")}});
    args.process(app);
    const double seconds = args.value(QStringLiteral("seconds")).toDouble();
    const double ticks = seconds * 5;

    bench::Results results(QStringLiteral("round_trips"));
    bench::Measure measure(QStringLiteral("idle_tick_round_trips"),
                           QStringLiteral("idle tick: X round trips per tick"), QString(),
                           QStringLiteral("xcb_poll"),
                           {bench::BarKind::ValueAtMost, 2, QStringLiteral("at most 2")});
    measure.note =
        QStringLiteral("replies on the wire (xtrace) over %1 s idle, / 5 per s").arg(seconds);
    const QString out = args.value(QStringLiteral("out"));

    const QString xtrace = QStandardPaths::findExecutable(QStringLiteral("xtrace"));
    if (xtrace.isEmpty()) {
        results.unavailable(measure, QStringLiteral("xtrace is not installed"), true);
        return results.write(out) ? 0 : 1;
    }
    QTemporaryDir logs;
    const int first = args.isSet(QStringLiteral("fake-display"))
                          ? args.value(QStringLiteral("fake-display")).toInt()
                          : freeDisplay(200);
    Proxy programProxy(xtrace, first, logs.filePath(QStringLiteral("program.log")));
    Proxy referenceProxy(
        xtrace, args.isSet(QStringLiteral("fake-display")) ? first + 1 : freeDisplay(first + 1),
        logs.filePath(QStringLiteral("reference.log")));
    if (!programProxy.ready() || !referenceProxy.ready()) {
        results.unavailable(measure, QStringLiteral("xtrace did not start"));
        return results.write(out) ? 0 : 1;
    }

    auto program =
        bench::ProgramRun::captorix(args.value(QStringLiteral("captorix")), programProxy.display());
    auto reference = bench::ProgramRun::start(args.value(QStringLiteral("xcb-poll")), {}, {},
                                              referenceProxy.display());
    if (!program || !reference || !program->waitCaptorixStarted()) {
        results.unavailable(measure, QStringLiteral("the programs did not start"));
        return results.write(out) ? 0 : 1;
    }
    // Past the start-up and the window's repaint three seconds in.
    QThread::msleep(4000);
    const qint64 p0 = programProxy.logSize(), r0 = referenceProxy.logSize();
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    const qint64 p1 = programProxy.logSize(), r1 = referenceProxy.logSize();
    const bool alive = program->running() && reference->running();
    program->stop();
    reference->stop();
    if (!alive) {
        results.unavailable(measure, QStringLiteral("a program ended during the window"));
        return results.write(out) ? 0 : 1;
    }

    int programReplies = 0, programRequests = 0, referenceReplies = 0, referenceRequests = 0;
    programProxy.count(p0, p1, programReplies, programRequests);
    referenceProxy.count(r0, r1, referenceReplies, referenceRequests);
    if (referenceRequests == 0) {
        // The reference asks five times a second: a proxy that logged nothing counts nothing.
        results.unavailable(measure, QStringLiteral("xtrace logged nothing of the reference"));
        return results.write(out) ? 0 : 1;
    }
    measure.program = programReplies / ticks;
    measure.reference = referenceReplies / ticks;
    results.add(measure);
    results.detail(QStringLiteral("window_seconds"), seconds);
    // What the start-up sent: shows that the program did talk through the proxy.
    int startupReplies = 0, startupRequests = 0;
    programProxy.count(0, p0, startupReplies, startupRequests);
    results.detail(QStringLiteral("program_startup_requests"), startupRequests);
    results.detail(QStringLiteral("program"),
                   QJsonObject{{QStringLiteral("replies"), programReplies},
                               {QStringLiteral("requests"), programRequests}});
    results.detail(QStringLiteral("reference"),
                   QJsonObject{{QStringLiteral("replies"), referenceReplies},
                               {QStringLiteral("requests"), referenceRequests}});
    return results.write(out) ? 0 : 1;
}
