#pragma once

#include "host/Files.h"

#include <QByteArray>

namespace host {

struct DiskSync;

// Replaces the file `native` (a path as the file system sees it) with what `write` gives,
// as Files::replaceWith promises: deliberately not written in place, the content goes to an
// unnamed file in the same folder, which takes the file's name only once it is complete and
// on the disk, and the folder's entry is then put on the disk as well; a save that fails or
// is killed leaves the old file as it was and nothing beside it. A link is followed; a file that is
// there keeps its mode, a new one gets what `access` says. Raises the host's error.
void replaceFile(const QByteArray& native, const ContentWriter& write, NewFileAccess access,
                 const DiskSync& sync);

// Removes the new file that a replace of `native` killed between naming it and the rename
// left beside it (".NAME.captorix-new"), when it is this user's plain file.
void clearLeftoverOf(const QByteArray& native);

} // namespace host
