#include "tests/kit/Xclip.h"

#include "tests/kit/Children.h"
#include "tests/kit/X11.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace {

QStringList arguments(const QString& target) {
    QStringList args{QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-quiet")};
    if (!target.isEmpty())
        args << QStringLiteral("-t") << target;
    return args << QStringLiteral("-i");
}

QByteArray runOut(const QStringList& args, bool* ok) {
    QProcess p;
    p.start(QStringLiteral("xclip"), args);
    const bool finished = p.waitForFinished(5000);
    *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!finished)
        p.kill();
    return p.readAllStandardOutput();
}

} // namespace

XclipCopy::XclipCopy(const QByteArray& data, const QString& target, const QString& display)
    : XclipCopy(arguments(target), &data, display) {}

XclipCopy XclipCopy::ofFile(const QString& path, const QString& target) {
    return XclipCopy(arguments(target) << path, nullptr, {});
}

XclipCopy::XclipCopy(const QStringList& args, const QByteArray* data, const QString& display)
    : m_process(std::make_unique<QProcess>()), m_display(display) {
    // -quiet keeps xclip in the foreground, where it tells of every request it serves: not
    // wanted in anybody's output.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    if (!data)
        m_process->setStandardInputFile(QProcess::nullDevice());
    if (!display.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        m_process->setProcessEnvironment(env);
    }
    m_process->start(QStringLiteral("xclip"), args);
    m_process->waitForStarted(5000);
    children::follow(*m_process);
    if (data) {
        m_process->write(*data);
        // Everything has to reach xclip before it takes the selection; a pipe holds far less
        // than a large capture.
        while (m_process->bytesToWrite() > 0 && m_process->waitForBytesWritten(30000)) {
        }
        m_process->closeWriteChannel();
    }
}

XclipCopy::~XclipCopy() {
    if (!released()) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

bool XclipCopy::waitOwned(int timeoutMs) {
    // xclip takes the selection once it has read its input; poll as an outside program.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (released())
            return false;
        if (xclip::owned(m_display))
            return true;
        QThread::msleep(5);
    }
    return false;
}

bool XclipCopy::waitReleased(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!released() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_process->waitForFinished(1);
    }
    return released();
}

bool XclipCopy::waitEnded(int timeoutMs) {
    return m_process->waitForFinished(timeoutMs) || released();
}

bool XclipCopy::released() const {
    return m_process->state() == QProcess::NotRunning;
}

bool XclipCopy::endedWell() const {
    return released() && m_process->exitStatus() == QProcess::NormalExit &&
           m_process->exitCode() == 0;
}

namespace xclip {

QByteArray targets() {
    bool ok = false;
    QByteArray out =
        runOut({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                QStringLiteral("-t"), QStringLiteral("TARGETS")},
               &ok);
    return ok ? out : QByteArray();
}

bool owned(const QString& display) {
    // Asked of the server, not of the owner: an owner busy with a transfer to somebody else
    // (xclip serves one at a time) is still the owner.
    const x11::Connection x(display);
    if (!x.ok())
        return false;
    const x11::Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        x.get(), xcb_get_selection_owner(x.get(), x.atom("CLIPBOARD")), nullptr));
    return owner && owner->owner != XCB_NONE;
}

} // namespace xclip
