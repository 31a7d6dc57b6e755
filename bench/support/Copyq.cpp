#include "bench/support/Copyq.h"

#include "bench/support/ProcStats.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace bench {
namespace {

// A home and configuration of its own.
QProcessEnvironment isolated() {
    const QString home = QStringLiteral("{folder}");
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

} // namespace

QString Copyq::executable() {
    return QStandardPaths::findExecutable(QStringLiteral("copyq"));
}

Copyq::Copyq(QString program, std::unique_ptr<ProgramRun> run)
    : m_program(std::move(program)), m_run(std::move(run)) {}

Copyq::~Copyq() {
    stop();
}

std::unique_ptr<Copyq> Copyq::start(QString& why, bool& missing) {
    const QString program = executable();
    missing = program.isEmpty();
    if (missing) {
        why = QStringLiteral("copyq is not installed");
        return nullptr;
    }
    auto run = ProgramRun::other(program, {}, isolated());
    if (!run) {
        why = QStringLiteral("CopyQ did not start");
        return nullptr;
    }
    std::unique_ptr<Copyq> copyq(new Copyq(program, std::move(run)));
    // Up once its clipboard monitor runs beside the server and the server answers.
    QDeadlineTimer deadline(20000);
    while (copyq->running() && copyq->processes().size() < 2 && !deadline.hasExpired())
        QThread::msleep(50);
    if (!copyq->running() || copyq->processes().size() < 2 ||
        !copyq->command({QStringLiteral("count")})) {
        why = QStringLiteral("CopyQ did not start");
        return nullptr;
    }
    // Monitoring on, as after a first start; said again in case a default changes.
    if (!copyq->command({QStringLiteral("enable")})) {
        why = QStringLiteral("CopyQ did not turn its clipboard monitoring on");
        return nullptr;
    }
    return copyq;
}

QList<std::int64_t> Copyq::processes() const {
    return processTree(m_run->pid());
}

std::optional<QByteArray> Copyq::command(const QStringList& args, int timeoutMs) const {
    QProcess p;
    // The command finds the server through the same environment the server runs in.
    p.setProcessEnvironment(m_run->process().processEnvironment());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(m_program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

std::optional<QList<QByteArray>> Copyq::history() const {
    // Row 0 is the newest item.
    const auto out = command({QStringLiteral("eval"), QStringLiteral("--"),
                              QStringLiteral("for (var i = count() - 1; i >= 0; --i) "
                                             "print(str(read(i)) + '\\n');")});
    if (!out)
        return std::nullopt;
    QList<QByteArray> items = out->split('\n');
    if (!items.isEmpty() && items.back().isEmpty())
        items.pop_back();
    return items;
}

bool Copyq::clear() const {
    return command({QStringLiteral("eval"), QStringLiteral("--"),
                    QStringLiteral("while (count() > 0) remove(0);")})
        .has_value();
}

void Copyq::stop() {
    if (!m_run || !m_run->running())
        return;
    command({QStringLiteral("exit")});
    m_run->process().waitForFinished(5000);
    m_run->stop();
}

} // namespace bench
