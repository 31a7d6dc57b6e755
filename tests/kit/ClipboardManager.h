#pragma once

// A clipboard manager as Debian installs it, running beside the program on this process's
// display, with a home of its own and a session bus of its own, set to keep the clipboard
// (to put an entry back whenever the clipboard is emptied, where it can) and to watch the
// CLIPBOARD selection only.
#include "tests/kit/ProgramRun.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class ClipboardManager final {
public:
    // CopyQ, unlike the others, keeps no clipboard: it only reads every copy.
    enum class Kind { Parcellite, Diodon, Clipman, Copyq };
    static QString name(Kind kind);

    // Started, and once it has read a copy of its own making: from then on it holds that copy
    // (`kFirstEntry`) as its newest entry. nullptr, with the reason in `why`, when it is not
    // installed or does not come up.
    static std::unique_ptr<ClipboardManager> start(Kind kind, QString& why);
    static constexpr const char* kFirstEntry = "the manager's entry from before the start";
    ~ClipboardManager();
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    // Whether it (and what it needs beside it) still runs.
    bool running() const;
    // The manager's own process (its first: some start helpers of their own).
    pid_t pid() const { return m_runs.back()->pid(); }
    // The environment the manager runs in: a command-line client of the manager finds it
    // through the same.
    QProcessEnvironment runsIn() const { return m_runs.back()->process().processEnvironment(); }

private:
    ClipboardManager() = default;
    bool configure(Kind kind);
    // Its home and session bus.
    QProcessEnvironment environment() const;
    // Why it is not up: "`what`", with how it ended and its last words when it has ended.
    QString notUp(const ProgramRun& run, const QString& what) const;
    std::unique_ptr<ProgramRun> run(const QString& program, const QStringList& args) const;

    QTemporaryDir m_home;
    // The session bus, what the manager needs beside it, and the manager, started in that
    // order and stopped the other way round.
    std::vector<std::unique_ptr<ProgramRun>> m_runs;
};
