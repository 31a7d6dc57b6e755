#pragma once

#include "tests/kit/ClipboardManager.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace bench {

// CopyQ, the clipboard manager from Debian that the program is measured beside: its server
// started on the display as the tests start it (a home, a configuration and a session bus of
// its own, so that it starts as on a first run, with its clipboard monitoring on), asked
// through its command line, and asked to end at the end.
class Copyq final {
public:
    // Where copyq is installed; empty when it is not.
    static QString executable();
    // Starts the server and waits until it has read a copy (which stays in its history).
    // nullptr, with the reason in `why`, when copyq is missing (`missing` set) or does not
    // come up.
    static std::unique_ptr<Copyq> start(QString& why, bool& missing);
    ~Copyq();
    Copyq(const Copyq&) = delete;
    Copyq& operator=(const Copyq&) = delete;

    // The server and its monitor, as they run now.
    QList<std::int64_t> processes() const;
    std::int64_t serverPid() const { return m_manager->pid(); }
    bool running() const { return m_manager->running(); }

    // Runs one copyq command against this server; its output, or nullopt when it fails.
    std::optional<QByteArray> command(const QStringList& args, int timeoutMs = 10000) const;
    // The texts of its history, oldest first (one line each: the texts must have none).
    std::optional<QList<QByteArray>> history() const;
    // Forgets the history.
    bool clear() const;
    // Asks the server to end, then stops what is left of it.
    void stop();

private:
    Copyq(QString program, std::unique_ptr<ClipboardManager> manager);

    QString m_program;
    std::unique_ptr<ClipboardManager> m_manager;
};

} // namespace bench
