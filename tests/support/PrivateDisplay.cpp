#include "tests/support/PrivateDisplay.h"

#include "tests/kit/ProgramRun.h"

PrivateDisplay::PrivateDisplay(int number) {
    // With -displayfd the server writes the number it took, once it listens, to the
    // descriptor named: here its standard output. With -nopn a number where it cannot
    // listen on every socket (one of a server still ending holds its abstract socket) is
    // passed over; by default it would take the number all the same and clients would reach
    // the other server. With -noreset it does not start over whenever its last client has
    // gone: a connection made while it starts over fails or stalls.
    QStringList args{
        QStringLiteral("-displayfd"), QStringLiteral("1"),   QStringLiteral("-nopn"),
        QStringLiteral("-screen"),    QStringLiteral("0"),   QStringLiteral("1280x1024x24"),
        QStringLiteral("-nolisten"),  QStringLiteral("tcp"), QStringLiteral("-noreset")};
    if (number >= 0)
        args.prepend(QLatin1Char(':') + QString::number(number));
    m_server.start(QStringLiteral("Xvfb"), args);
}

PrivateDisplay::~PrivateDisplay() {
    // Asked to end, it removes its lock and socket; killed, it leaves them behind.
    endProcess(m_server, 5000);
}

bool PrivateDisplay::ready() {
    if (m_name.isEmpty() && m_server.canReadLine()) {
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            m_name = QLatin1Char(':') + QString::fromLatin1(number);
    }
    return !m_name.isEmpty();
}

bool PrivateDisplay::failed() const {
    return m_name.isEmpty() && m_server.state() == QProcess::NotRunning;
}

QByteArray PrivateDisplay::log() {
    return m_server.readAllStandardError();
}
