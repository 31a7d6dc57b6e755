#include "bench/support/DriverArgs.h"

#include "tests/kit/Children.h"

namespace bench {

DriverArgs::DriverArgs(const QCoreApplication& app, const QList<QCommandLineOption>& own) {
    m_parser.addOptions(
        {{QStringLiteral("out"), QStringLiteral("results file"), QStringLiteral("file")},
         {QStringLiteral("captorix"), QStringLiteral("executable"), QStringLiteral("path")}});
    m_parser.addOptions(own);
    m_parser.process(app);
    // A driver stopped from outside takes what it started with it.
    children::endWithThisProcess();
}

QCommandLineOption number(const char* name, const char* description, const char* byDefault) {
    return {QString::fromLatin1(name), QString::fromLatin1(description), QStringLiteral("n"),
            QString::fromLatin1(byDefault)};
}

QCommandLineOption program(const char* name, const char* description) {
    return {QString::fromLatin1(name), QString::fromLatin1(description), QStringLiteral("path")};
}

} // namespace bench
