#include "bench/support/ProgramRun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>

namespace bench {

ProgramRun::ProgramRun() : m_dir(QDir::tempPath() + QStringLiteral("/captorix-bench-XXXXXX")) {}

ProgramRun::~ProgramRun() {
    stop();
}

std::unique_ptr<ProgramRun> ProgramRun::captorix(const QString& executable,
                                                 const QString& display) {
    std::unique_ptr<ProgramRun> run(new ProgramRun);
    const QString copy = run->file(QStringLiteral("captorix"));
    if (!run->m_dir.isValid() || !QFile::copy(executable, copy))
        return nullptr;
    QProcessEnvironment env;
    // The program picks its platform itself, as on a desktop.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
    if (!run->launch(copy, {}, env, display))
        return nullptr;
    return run;
}

std::unique_ptr<ProgramRun> ProgramRun::start(const QString& program, const QStringList& args,
                                              const QProcessEnvironment& extra,
                                              const QString& display) {
    std::unique_ptr<ProgramRun> run(new ProgramRun);
    if (!run->m_dir.isValid() || !run->launch(program, args, extra, display))
        return nullptr;
    return run;
}

bool ProgramRun::launch(const QString& program, const QStringList& args,
                        const QProcessEnvironment& extra, const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString runtime = file(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The per-user instance lock lives in the temporary folder: one of the run's own.
    env.insert(QStringLiteral("TMPDIR"), runtime);
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    for (const QString& key : extra.keys()) {
        if (extra.value(key).isEmpty())
            env.remove(key);
        else
            env.insert(key,
                       QString(extra.value(key)).replace(QStringLiteral("{folder}"), folder()));
    }
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(folder());
    m_process.setStandardOutputFile(file(QStringLiteral("stdout.log")));
    m_process.setStandardErrorFile(file(QStringLiteral("stderr.log")));
    m_process.start(program, args);
    return m_process.waitForStarted(10000);
}

bool ProgramRun::waitCaptorixStarted(int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (QFile::exists(file(QStringLiteral("CPTX3162.ini"))))
            return true;
        if (m_process.state() != QProcess::Running)
            return false;
        QThread::msleep(20);
    }
    return false;
}

void ProgramRun::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool runToEnd(const QString& program, const QStringList& args, int timeoutMs, QByteArray* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace bench
