#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace bench {

// xclip as the program that copies: it takes the CLIPBOARD selection once it has read its
// input and serves it until another owner or a clear takes the selection away, then exits.
class XclipCopy final {
public:
    // Serves `data` (fed through its input) under `target` (empty: xclip's text targets).
    static XclipCopy ofData(const QByteArray& data, const QString& target = {});
    // Serves the content of a file.
    static XclipCopy ofFile(const QString& path, const QString& target = {});
    ~XclipCopy();
    XclipCopy(XclipCopy&&) = delete;

    bool running() const { return m_process->state() != QProcess::NotRunning; }
    // Waits until xclip has lost the selection and ended.
    bool waitEnded(int timeoutMs);

private:
    XclipCopy(const QStringList& args, const QByteArray* data);
    std::unique_ptr<QProcess> m_process;
};

} // namespace bench
