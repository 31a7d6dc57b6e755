#pragma once

#include <QByteArray>

#include <sys/stat.h>

namespace host {

// Whether users other than this one may make, rename or remove entries in a folder: everybody
// may write to it, or a group may that is not this user's own private group (the group of the
// user's name that only the user is in). In such a folder somebody else may have put a file
// there first, to read what is written to it or to have the program read what they wrote, or a
// symbolic link, to have a file written elsewhere: the program reads and writes there only its
// user's own plain files.
bool othersMayWrite(const struct stat& folder);
// The same for the folder at `path`; false when it cannot be looked at (whatever then opens a
// file in it fails on its own).
bool othersMayWriteIn(const QByteArray& path);

} // namespace host
