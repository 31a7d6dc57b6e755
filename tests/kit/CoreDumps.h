#pragma once

#include <QString>

#include <sys/types.h>

// Core dumps of the programs a test starts: allowed before they start, found when one
// has ended by a signal.
namespace core_dumps {

// Raises the limit on core files of the calling process to its hard limit. Safe between
// fork and exec (QProcess's child modifier), where the limit passes to the program.
void allow();

// Where the core of process `pid`, which ran in `workingFolder`, went, in words for the
// reader of the test's output: the file, the program the kernel hands cores to, or why
// there is none.
QString whereIs(pid_t pid, const QString& workingFolder);

} // namespace core_dumps
