#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace bench {

// A program started for a measure from a temporary folder of its own, with a private
// runtime folder (the captorix instance lock) and whatever else its environment needs.
// Stopped (SIGTERM, then SIGKILL) when it goes out of scope.
class ProgramRun final {
public:
    // The captorix executable, copied into the folder as ExecutableTest does, so that its
    // settings file and screen.TXT land there. `display` overrides DISPLAY when not empty.
    static std::unique_ptr<ProgramRun> captorix(const QString& executable,
                                                const QString& display = {});
    // Any program, started in the folder with `args`. In `extra`, "{folder}" stands for the folder;
    // a variable set to "" is removed.
    static std::unique_ptr<ProgramRun> start(const QString& program, const QStringList& args,
                                             const QProcessEnvironment& extra = {},
                                             const QString& display = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    QString folder() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    std::int64_t pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    QProcess& process() { return m_process; }

    // captorix has started up once its settings file is there.
    bool waitCaptorixStarted(int timeoutMs = 15000) const;
    void stop();

private:
    ProgramRun();
    bool launch(const QString& program, const QStringList& args, const QProcessEnvironment& extra,
                const QString& display);

    QTemporaryDir m_dir;
    QProcess m_process;
};

// Runs a program to its end; false when it fails or takes longer than timeoutMs.
bool runToEnd(const QString& program, const QStringList& args, int timeoutMs,
              QByteArray* output = nullptr);

} // namespace bench
