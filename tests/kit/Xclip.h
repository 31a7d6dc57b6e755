#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>

// An outside program that copies to the X11 CLIPBOARD selection: xclip, serving the data
// in the foreground until another owner or a clear takes the selection away.
class XclipCopy final {
public:
    // Start serving `data` under `target` (empty: xclip's own text targets) on `display`
    // (empty: the test's own).
    XclipCopy(const QByteArray& data, const QString& target = {}, const QString& display = {});
    ~XclipCopy();
    XclipCopy(const XclipCopy&) = delete;
    XclipCopy& operator=(const XclipCopy&) = delete;

    // Wait until xclip owns the selection (it has read all of its input).
    bool waitOwned(int timeoutMs = 5000);
    // Wait until xclip has lost the selection and exited, while the event loop runs.
    bool waitReleased(int timeoutMs);
    bool released() const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_display;
};

// Queries of the selection made as an outside program would make them.
namespace xclip {
// The targets the current owner offers; empty when the clipboard has no owner.
QByteArray targets();
// Whether anybody owns the CLIPBOARD selection, as the server of `display` (empty: the
// test's own) tells.
bool owned(const QString& display = {});
} // namespace xclip
