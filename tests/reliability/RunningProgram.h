#pragma once

// The captorix executable copied into a folder of its own and started there, as a user
// would start it, with the environment a test chooses.
#include "tests/kit/CoreDumps.h"
#include "tests/reliability/Reliability.h"

#include <QFileInfo>
#include <QProcess>

#include <sys/types.h>

namespace reliability {

// How a run is started, beyond its folder and environment.
struct Launch {
    QString workingFolder;   // empty: the test's own
    bool keepErrors = false; // its standard error kept for errors(), not passed on
    bool allowCore = false;  // a core file allowed, up to the hard limit
};

// One run of the program, started from a folder of its own with the environment given
// (a `captorix` already in the folder is started as it is).
class Program final {
public:
    Program(const QString& folder, const QProcessEnvironment& env,
            const QString& workingFolder = {})
        : Program(folder, env, Launch{workingFolder}) {}
    Program(const QString& folder, const QProcessEnvironment& env, const Launch& launch) {
        m_exe = folder + QStringLiteral("/captorix");
        if (!QFileInfo::exists(m_exe))
            QFile::copy(QStringLiteral(CAPTORIX_EXE), m_exe);
        m_settings = folder + QStringLiteral("/CPTX3162.ini");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(launch.keepErrors ? QProcess::ForwardedOutputChannel
                                                          : QProcess::ForwardedChannels);
        if (!launch.workingFolder.isEmpty())
            m_process.setWorkingDirectory(launch.workingFolder);
        if (launch.allowCore)
            m_process.setChildProcessModifier([] { core_dumps::allow(); });
        m_process.start(m_exe, {});
        m_process.waitForStarted(5000);
        m_pid = pid_t(m_process.processId());
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Once the settings file is there (start-up makes it when it is missing) and the
    // program still runs.
    bool started() {
        return runUntil([&] { return QFileInfo::exists(m_settings) || !running(); }, 15000) &&
               running();
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    // The process's id, also once it has ended.
    pid_t pid() const { return m_pid; }
    QProcess& process() { return m_process; }
    // What it wrote on its standard error so far (with Launch::keepErrors).
    const QByteArray& errors() {
        m_errors += m_process.readAllStandardError();
        return m_errors;
    }

private:
    QString m_exe, m_settings;
    QProcess m_process;
    pid_t m_pid = 0;
    QByteArray m_errors;
};

// The environment of a start with its own runtime folder ("" for none). The temporary
// folder, where the program keeps its per-user instance lock, is the runtime folder too, so
// that runs of different tests (and the user's own) do not take each other for a second
// instance; with no runtime folder the test names one.
inline QProcessEnvironment environment(const QString& runtime) {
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

} // namespace reliability
