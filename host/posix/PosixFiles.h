#pragma once

#include "host/Files.h"
#include "host/posix/AppendRecord.h"
#include "host/posix/DiskSync.h"
#include "host/posix/NoteAhead.h"

#include <cstdint>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <tuple>

namespace host {

// Files on a POSIX file system, with the error numbers taken from errno.
class PosixFiles final : public Files {
public:
    explicit PosixFiles(DiskSync sync = {}) : m_sync(std::move(sync)) {}

    QByteArray read(const QString& path, std::int64_t maxBytes) override;
    void replaceWith(const QString& path, const ContentWriter& write,
                     NewFileAccess access = NewFileAccess::AsUsual) override;
    // One append at a time: the record notes a single append.
    std::unique_ptr<Appending> startAppend(const QString& path,
                                           std::int64_t expected = -1) override;
    void guardAppends(const QString& folder) override;
    // The note of the first append to `path` written ahead, also where there is no file yet.
    void expectAppendsTo(const QString& path) override;
    std::optional<AppendGuardFinding> appendGuardFinding() const override;
    void clearLeftoverOf(const QString& path) override;
    void remove(const QString& path) override;
    std::int64_t size(const QString& path) override;
    // Removes what guarding the appends keeps on the disk, as at the end of the program.
    void letGo();

private:
    class Append;

    // Once an append to `file` (as fstat saw it at its end) has ended: the next one's note is
    // written ahead, aside.
    void noteAhead(const QByteArray& native, const struct stat& file);
    // Takes back what a failed append left in the file; true once that is on the disk.
    bool takeBack(int fd, const QByteArray& native, bool created, std::int64_t length);

    DiskSync m_sync;
    std::optional<AppendRecord> m_record;
    // A record whose torn piece could not be cut off yet: kept, and tried again before the
    // next append (which goes on unguarded while it stays).
    bool m_recordLeft = false;
    // The files whose entry in their folder this run has put on the disk (by path, device and
    // inode): an append to one of them needs no flush of the folder.
    std::set<std::tuple<QByteArray, std::uint64_t, std::uint64_t>> m_entryOnDisk;
    // Last, so that it has stopped before the record goes.
    NoteAhead m_ahead;
};

} // namespace host
