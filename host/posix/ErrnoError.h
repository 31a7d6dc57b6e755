#pragma once

#include <QByteArray>

namespace host {

// Raises the HostError that fits a failed system call's errno on the file `native` (a path
// as the file system sees it): a missing folder is "path not found", a full disk "disk
// full", and so on.
[[noreturn]] void raiseErrno(int err, const QByteArray& native);

} // namespace host
