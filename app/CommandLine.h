#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. The program takes no arguments of its own beyond asking
// for its usage and its version; both are answered before any display or lock is touched.
namespace command_line {

enum class Action { Run, ShowHelp, ShowVersion, Refuse };

struct Request {
    Action action = Action::Run;
    // Refuse: the one-line reason, without the program name.
    QString reason;
};

// The arguments after the program name.
Request parse(const QStringList& arguments);

// The texts printed for ShowHelp and ShowVersion, each ending in a line break.
QString helpText();
QString versionText();

// Exit status of a command line that is refused.
inline constexpr int usageError = 2;

} // namespace command_line
