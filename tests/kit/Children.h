#pragma once

// The programs a driver has started and not yet seen end, ended with it when a signal stops
// it: a driver stopped from outside would otherwise leave its capturer running on the display,
// emptying the clipboard beside whatever runs there next.
#include <QProcess>

namespace children {

// Follows `process`, just started: it is on the list until its end is seen or the object
// goes (its number may be another's after that).
void follow(QProcess& process);
// From now on SIGTERM, SIGINT and SIGHUP kill every program followed and still on the list,
// then end this process as the signal would have.
void endWithThisProcess();

} // namespace children
