#pragma once

#include <QByteArray>

#include <functional>

namespace host {

// The calls that put what was written on the disk: a file's content (fdatasync) and a
// folder's entries (fsync). Each returns 0, or -1 with errno set, as the system calls do;
// tests put failures in their place.
struct DiskSync {
    std::function<int(int fd)> fileData;
    std::function<int(int fd)> folder;

    // The system's own calls.
    DiskSync();

    // Flushes an open file's content; the errno of a failure, 0 on success.
    int flushData(int fd) const;
    // Flushes the entries of the folder that holds `path`; the errno of a failure, 0 on
    // success.
    int flushFolderOf(const QByteArray& path) const;
};

} // namespace host
