#include "bench/support/XclipCopy.h"

namespace bench {
namespace {

QStringList arguments(const QString& target) {
    QStringList args{QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-quiet")};
    if (!target.isEmpty())
        args << QStringLiteral("-t") << target;
    return args;
}

} // namespace

XclipCopy XclipCopy::ofData(const QByteArray& data, const QString& target) {
    return XclipCopy(arguments(target) << QStringLiteral("-i"), &data);
}

XclipCopy XclipCopy::ofFile(const QString& path, const QString& target) {
    return XclipCopy(arguments(target) << QStringLiteral("-i") << path, nullptr);
}

XclipCopy::XclipCopy(const QStringList& args, const QByteArray* data)
    : m_process(std::make_unique<QProcess>()) {
    // -quiet keeps xclip in the foreground, where it reports every request: not wanted here.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    if (!data)
        m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->start(QStringLiteral("xclip"), args);
    m_process->waitForStarted(5000);
    if (data) {
        m_process->write(*data);
        while (m_process->bytesToWrite() > 0 && m_process->waitForBytesWritten(30000)) {
        }
        m_process->closeWriteChannel();
    }
}

XclipCopy::~XclipCopy() {
    if (running()) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

bool XclipCopy::waitEnded(int timeoutMs) {
    return m_process->waitForFinished(timeoutMs) || !running();
}

} // namespace bench
