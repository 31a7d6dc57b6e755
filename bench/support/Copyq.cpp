#include "bench/support/Copyq.h"

#include "bench/support/ProcStats.h"

#include <QProcess>
#include <QStandardPaths>

namespace bench {

QString Copyq::executable() {
    return QStandardPaths::findExecutable(QStringLiteral("copyq"));
}

Copyq::Copyq(QString program, std::unique_ptr<ClipboardManager> manager)
    : m_program(std::move(program)), m_manager(std::move(manager)) {}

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
    auto manager = ClipboardManager::start(ClipboardManager::Kind::Copyq, why);
    if (!manager)
        return nullptr;
    std::unique_ptr<Copyq> copyq(new Copyq(program, std::move(manager)));
    if (!copyq->command({QStringLiteral("count")})) {
        why = QStringLiteral("CopyQ's server does not answer its commands");
        return nullptr;
    }
    return copyq;
}

QList<std::int64_t> Copyq::processes() const {
    return processTree(m_manager->pid());
}

std::optional<QByteArray> Copyq::command(const QStringList& args, int timeoutMs) const {
    QProcess p;
    // The command finds the server through the same environment the server runs in.
    p.setProcessEnvironment(m_manager->runsIn());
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
    if (!m_manager)
        return;
    if (m_manager->running())
        command({QStringLiteral("exit")});
    // What has not ended by then is stopped, the session bus last.
    m_manager.reset();
}

} // namespace bench
