#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QString>

namespace bench {

// The command line of a driver: --out, the results file, and --captorix, the executable (for
// the drivers that start it), then the driver's own options, each with its default.
class DriverArgs final {
public:
    DriverArgs(const QCoreApplication& app, const QList<QCommandLineOption>& own);

    QString out() const { return text(QStringLiteral("out")); }
    QString captorix() const { return text(QStringLiteral("captorix")); }
    QString text(const QString& name) const { return m_parser.value(name); }
    int integer(const QString& name) const { return text(name).toInt(); }
    double number(const QString& name) const { return text(name).toDouble(); }
    bool isSet(const QString& name) const { return m_parser.isSet(name); }

private:
    QCommandLineParser m_parser;
};

// A driver's own option of a number, with its default.
QCommandLineOption number(const char* name, const char* description, const char* byDefault);
// A driver's own option of a program to run (a reference).
QCommandLineOption program(const char* name, const char* description);

} // namespace bench
