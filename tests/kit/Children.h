#pragma once

// The programs a driver has started and not yet seen end, ended with it when a signal stops
// it: a driver stopped from outside would otherwise leave its capturer running on the display,
// emptying the clipboard beside whatever runs there next.
#include <sys/types.h>

namespace children {

// A program started, running as `pid`; and ended (reaped: its number may be another's now).
void started(pid_t pid);
void ended(pid_t pid);
// From now on SIGTERM, SIGINT and SIGHUP kill every program started and not ended, then end
// this process as the signal would have.
void endWithThisProcess();

} // namespace children
