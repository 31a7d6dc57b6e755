#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace host {

// Files by full path. Each call opens, uses and closes the file; failures raise a
// HostError with the number that fits (file or path not found, permission denied, ...).
class Files {
public:
    virtual ~Files() = default;

    // The whole content of a file, up to maxBytes (more raises a HostError).
    virtual QByteArray read(const QString& path, std::int64_t maxBytes) = 0;
    // Replace the file's content atomically: readers see the old or the new file, never a mix.
    virtual void replace(const QString& path, const QByteArray& content) = 0;
    // Append to the file, creating it when missing, and return once the bytes are on the
    // disk. A failed append leaves the file as it was.
    virtual void append(const QString& path, const QByteArray& bytes) = 0;
    // Keeps appends whole through a kill or a power cut: from now on each append is noted
    // in `folder` (one of the program's own, on a disk) until it is complete, and an append
    // that an earlier run left torn is taken back now. Never raises: where no note can be
    // kept, appends go on unguarded.
    virtual void guardAppends(const QString& folder) = 0;
    // Delete a file (never a folder).
    virtual void remove(const QString& path) = 0;
    // Length of a file in bytes; raises when there is no such file.
    virtual std::int64_t size(const QString& path) = 0;
};

} // namespace host
