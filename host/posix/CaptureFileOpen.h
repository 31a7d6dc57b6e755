#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace host {

// Opens a file that captures are written to, as open(2) does (O_CLOEXEC added), and returns
// the descriptor, or -1 with errno set.
//
// Deliberately stricter than a plain open: in a folder that others may write to (see
// SharedFolder.h) the file is opened only when it is no link and is the user's own (or is
// made now), whatever the kernel's own protection rules for such folders say; anything else
// fails with EACCES. Elsewhere the file is opened as named.
int openCaptureFile(const QByteArray& native, int flags, mode_t mode);

} // namespace host
