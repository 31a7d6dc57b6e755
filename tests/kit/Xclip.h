#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>

// An outside program that copies to the X11 CLIPBOARD selection: xclip, which takes the
// selection once it has read its input and serves it in the foreground until another owner
// or a clear takes the selection away, then exits.
class XclipCopy final {
public:
    // Serves `data` (fed through its input) under `target` (empty: xclip's own text targets)
    // on `display` (empty: this process's).
    explicit XclipCopy(const QByteArray& data, const QString& target = {},
                       const QString& display = {});
    // Serves the content of a file, read by xclip itself.
    static XclipCopy ofFile(const QString& path, const QString& target = {});
    ~XclipCopy();
    XclipCopy(const XclipCopy&) = delete;
    XclipCopy& operator=(const XclipCopy&) = delete;

    // Waits until xclip owns the selection (it has read all of its input).
    bool waitOwned(int timeoutMs = 5000);
    // Waits until xclip has lost the selection and exited, while the event loop runs (for a
    // program in this process that takes the copy).
    bool waitReleased(int timeoutMs);
    // The same, blocking (for a program in another process).
    bool waitEnded(int timeoutMs);
    bool released() const;
    // Whether it has ended as after losing the selection (exit status 0), not on an error.
    bool endedWell() const;

private:
    XclipCopy(const QStringList& args, const QByteArray* data, const QString& display);

    std::unique_ptr<QProcess> m_process;
    QString m_display;
};

// Queries of the selection made as an outside program would make them.
namespace xclip {
// The targets the current owner offers; empty when the clipboard has no owner.
QByteArray targets();
// Whether anybody owns the CLIPBOARD selection, as the server of `display` (empty: this
// process's) tells.
bool owned(const QString& display = {});
} // namespace xclip
