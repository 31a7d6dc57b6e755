#include "app/CommandLine.h"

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
    return QStringLiteral(
        "Usage: captorix [--help | --version]\n"
        "\n"
        "Captures the clipboard while it runs: each new text is appended to the text\n"
        "capture file, each picture is printed, saved as a numbered .BMP file, or both.\n"
        "The files and options are chosen in the program's window.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "  -V, --version  show the version and exit\n");
}

QString versionText() {
    return identity::productName + identity::versionText + QLatin1Char('\n');
}

} // namespace command_line
