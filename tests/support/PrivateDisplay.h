#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// An X server of its own (Xvfb) that picks a free display number for itself (or takes the
// one it is given) and names it once it accepts connections; stopped with the object.
class PrivateDisplay final {
public:
    // `number` -1: the first free one. A server given a number that is in use fails.
    explicit PrivateDisplay(int number = -1);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Whether the server accepts connections; looks without waiting (the event loop
    // delivers what the server writes).
    bool ready();
    // Whether the server ended before it was ready.
    bool failed() const;
    // ":N" once ready.
    QString name() const { return m_name; }
    // What the server wrote on its standard error.
    QByteArray log();

private:
    QProcess m_server;
    QString m_name;
};
