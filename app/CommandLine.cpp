#include "app/CommandLine.h"

#include "app/UsageText.h"
#include "core/Identity.h"

namespace command_line {

Request parse(const QStringList& arguments) {
    Request request;
    for (const QString& argument : arguments) {
        Action asked;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            asked = Action::ShowHelp;
        else if (argument == QLatin1String("--version") || argument == QLatin1String("-V"))
            asked = Action::ShowVersion;
        else if (argument.startsWith(QLatin1Char('-')))
            return {Action::Refuse, QStringLiteral("unknown option '%1'").arg(argument)};
        else
            return {Action::Refuse, QStringLiteral("unexpected argument '%1'").arg(argument)};
        // The first request wins; help wins over version either way.
        if (request.action == Action::Run || asked == Action::ShowHelp)
            request.action = asked;
    }
    return request;
}

QString helpText() {
    // Written once, in app/desktop/usage.txt, which the man page's synopsis and options
    // are made from too.
    return QString::fromUtf8(usageText);
}

QString versionText() {
    return identity::productName + identity::versionText + QLatin1Char('\n');
}

} // namespace command_line
