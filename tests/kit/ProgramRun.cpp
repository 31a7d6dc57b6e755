#include "tests/kit/ProgramRun.h"

#include "tests/kit/Children.h"
#include "tests/kit/CoreDumps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kCopyVariable[] = "CAPTORIX_COPY_DIR";

// A temporary folder of its own, with the runtime folder inside it; nullptr when it cannot be
// made.
std::unique_ptr<QTemporaryDir> ownFolder() {
    auto dir =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/captorix-run-XXXXXX"));
    if (!dir->isValid() || !QDir(dir->path()).mkdir(QStringLiteral("runtime")) ||
        !QFile::setPermissions(dir->filePath(QStringLiteral("runtime")),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return nullptr;
    return dir;
}

QString copyFolder;

void removeCopyFolder() {
    QDir(copyFolder).removeRecursively();
}

} // namespace

QProcessEnvironment programEnvironment(const QString& runtime) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (runtime.isEmpty()) {
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    } else {
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("TMPDIR"), runtime);
    }
    return env;
}

ProgramRun::ProgramRun(const QString& folder, const QProcessEnvironment& env, const Launch& launch)
    : m_folder(folder) {
    const QString exe = file(QStringLiteral("captorix"));
    if (!QFileInfo::exists(exe))
        QFile::copy(QStringLiteral(CAPTORIX_EXE), exe);
    start(exe, {}, env, launch);
}

ProgramRun::ProgramRun(std::unique_ptr<QTemporaryDir> own, const QString& program,
                       const QStringList& args, const QProcessEnvironment& extra)
    : m_own(std::move(own)), m_folder(m_own->path()) {
    QProcessEnvironment env = programEnvironment(file(QStringLiteral("runtime")));
    for (const QString& key : extra.keys()) {
        if (extra.value(key).isEmpty())
            env.remove(key);
        else
            env.insert(key,
                       QString(extra.value(key)).replace(QStringLiteral("{folder}"), m_folder));
    }
    start(program.isEmpty() ? file(QStringLiteral("captorix")) : program, args, env,
          Launch{.workingFolder = m_folder, .output = Launch::Output::Logged});
}

std::unique_ptr<ProgramRun>
ProgramRun::inOwnFolder(const QString& executable, const QProcessEnvironment& extra,
                        const std::function<bool(const QString& folder)>& beforeStart) {
    auto own = ownFolder();
    if (!own || !QFile::copy(executable, own->filePath(QStringLiteral("captorix"))) ||
        (beforeStart && !beforeStart(own->path())))
        return nullptr;
    std::unique_ptr<ProgramRun> run(new ProgramRun(std::move(own), {}, {}, extra));
    return run->running() ? std::move(run) : nullptr;
}

std::unique_ptr<ProgramRun> ProgramRun::other(const QString& program, const QStringList& args,
                                              const QProcessEnvironment& extra) {
    auto own = ownFolder();
    if (!own)
        return nullptr;
    std::unique_ptr<ProgramRun> run(new ProgramRun(std::move(own), program, args, extra));
    return run->running() ? std::move(run) : nullptr;
}

void ProgramRun::start(const QString& program, const QStringList& args,
                       const QProcessEnvironment& env, const Launch& launch) {
    m_process.setProcessEnvironment(env);
    switch (launch.output) {
    case Launch::Output::Forwarded:
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        break;
    case Launch::Output::ErrorsKept:
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        break;
    case Launch::Output::Logged:
        m_process.setStandardOutputFile(file(QStringLiteral("stdout.log")));
        m_process.setStandardErrorFile(file(QStringLiteral("stderr.log")));
        break;
    }
    if (!launch.workingFolder.isEmpty())
        m_process.setWorkingDirectory(launch.workingFolder);
    if (launch.allowCore)
        m_process.setChildProcessModifier([] { core_dumps::allow(); });
    m_process.start(program, args);
    m_process.waitForStarted(10000);
    m_pid = pid_t(m_process.processId());
    children::follow(m_process);
}

ProgramRun::~ProgramRun() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ProgramRun::started(int timeoutMs) {
    const QString settings = file(QStringLiteral("CPTX3162.ini"));
    QDeadlineTimer deadline(timeoutMs);
    while (running() && !QFileInfo::exists(settings) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_process.waitForFinished(10);
    }
    return running() && QFileInfo::exists(settings);
}

const QByteArray& ProgramRun::errors() {
    m_errors += m_process.readAllStandardError();
    return m_errors;
}

void ProgramRun::stop() {
    endProcess(m_process, 3000);
}

void endProcess(QProcess& process, int graceMs) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void runFromTemporaryCopy(char** argv) {
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (self.isEmpty()) {
        std::fprintf(stderr, "cannot find my own executable\n");
        std::exit(1);
    }
    const QString folder = qEnvironmentVariable(kCopyVariable);
    if (!folder.isEmpty() &&
        QFileInfo(self).absolutePath() == QFileInfo(folder).canonicalFilePath()) {
        copyFolder = folder;
        std::atexit(removeCopyFolder);
        return;
    }
    auto own = ownFolder();
    const QString copy = own ? own->filePath(QFileInfo(self).fileName()) : QString();
    if (!own || !QFile::copy(self, copy)) {
        std::fprintf(stderr, "cannot copy myself into a folder of my own\n");
        std::exit(1);
    }
    own->setAutoRemove(false);
    qputenv(kCopyVariable, QFile::encodeName(own->path()));
    // The per-user instance lock lives in the temporary folder: one of the copy's own, so
    // that runs at the same time do not take each other for a second instance.
    const QByteArray runtime = QFile::encodeName(own->filePath(QStringLiteral("runtime")));
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", runtime);
    const QByteArray path = QFile::encodeName(copy);
    ::execv(path.constData(), argv);
    std::perror("execv");
    std::exit(1);
}
