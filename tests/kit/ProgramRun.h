#pragma once

// A program started from a folder of its own, as a user would start it: above all the captorix
// executable, copied into the folder so that its settings file and captures land beside it,
// with a runtime folder of its own for the per-user instance lock and the environment the
// caller chooses.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>

// The environment of a start with its own runtime folder ("" for none). The temporary folder,
// where the program keeps its per-user instance lock, is the runtime folder too, so that runs
// of different tests (and the user's own) do not take each other for a second instance; with
// no runtime folder the caller names one. The platform is the program's own choice, as on a
// desktop.
QProcessEnvironment programEnvironment(const QString& runtime);

// How a run is started, beyond its folder and environment.
struct Launch {
    enum class Output {
        Forwarded,  // both channels passed on
        ErrorsKept, // standard error kept for errors(), not passed on
        Logged,     // written to stdout.log and stderr.log in the folder
    };
    QString workingFolder{}; // empty: the caller's own
    Output output = Output::Forwarded;
    bool allowCore = false; // a core file allowed, up to the hard limit
};

// One run of a program, stopped (SIGKILL) with the object if it still runs.
class ProgramRun final {
public:
    // The captorix executable of this build copied into `folder` as `captorix` (a `captorix`
    // already there is started as it is) and started there with `env`.
    ProgramRun(const QString& folder, const QProcessEnvironment& env, const Launch& launch = {});
    // The captorix executable `executable` in a temporary folder of its own, which goes with the
    // object, with a runtime folder of its own inside it; its output in the folder's logs.
    // `extra` joins the environment: "{folder}" in a value stands for the folder, a variable
    // set to "" is removed. `beforeStart`, when given, is run on the folder before the program
    // starts there (false: it is not started). nullptr when it does not start.
    static std::unique_ptr<ProgramRun>
    inOwnFolder(const QString& executable, const QProcessEnvironment& extra = {},
                const std::function<bool(const QString& folder)>& beforeStart = {});
    // Any other program (a peer, a reference), started as it is with `args` in the same way.
    static std::unique_ptr<ProgramRun> other(const QString& program, const QStringList& args,
                                             const QProcessEnvironment& extra = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Once the settings file is there (start-up makes it when it is missing) and the program
    // still runs; the event loop runs meanwhile.
    bool started(int timeoutMs = 15000);
    bool running() const { return m_process.state() == QProcess::Running; }
    // The process's id, also once it has ended.
    pid_t pid() const { return m_pid; }
    QProcess& process() { return m_process; }
    const QProcess& process() const { return m_process; }
    // What it wrote on its standard error so far (Launch::Output::ErrorsKept).
    const QByteArray& errors();
    QString folder() const { return m_folder; }
    QString file(const QString& name) const { return m_folder + QLatin1Char('/') + name; }
    // Asks it to end (SIGTERM), then ends it (SIGKILL) when it does not.
    void stop();

private:
    ProgramRun(std::unique_ptr<QTemporaryDir> own, const QString& program, const QStringList& args,
               const QProcessEnvironment& extra);
    void start(const QString& program, const QStringList& args, const QProcessEnvironment& env,
               const Launch& launch);

    std::unique_ptr<QTemporaryDir> m_own;
    QString m_folder;
    QProcess m_process;
    pid_t m_pid = 0;
    QByteArray m_errors;
};

// Asks a process to end (SIGTERM), and ends it (SIGKILL) when it has not ended within
// `graceMs`.
void endProcess(QProcess& process, int graceMs);

// For a program that runs the captorix parts in its own process: they keep their settings
// file and captures beside the executable, so the process runs from a copy of itself in a
// temporary folder of its own, with a runtime folder of its own there. Returns in the copy (at
// once when already there); the folder goes when the copy exits normally.
void runFromTemporaryCopy(char** argv);
