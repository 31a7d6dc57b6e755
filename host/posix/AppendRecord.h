#pragma once

#include "host/posix/DiskSync.h"

#include <QByteArray>

#include <sys/stat.h>

#include <cstdint>

namespace host {

// The note of an append under way, so that an append torn by a kill or a power cut is
// undone at the next start. Before the first byte is written, a small file records which
// file is appended to (its device and inode, and its path), its length before the append
// and its length once the append is whole; the record is flushed to the disk first, and
// struck out once the append is complete and flushed, or taken back. A record found at the
// start belongs to an append that never finished: when the file it names is still that
// file (same device and inode) and its length lies between the two, the piece is cut off
// again and the file flushed. A file that reached the whole length holds the whole capture
// and stays as it is, so a record that outlives its append (a power cut just after it was
// struck out) does no harm, and neither does one whose file has since been replaced.
//
// The record file is made once and kept open while the program runs, each note written over
// the last in place: flushing a block the file already has costs the disk one write, where a
// new file costs a journal commit, which waits for whatever else is waiting to be written.
// It is removed when the program ends (let go), and at the next start when the program could
// not remove it.
//
// The record, little-endian: "CPTXAPND", device (8 bytes), inode (8), length before (8),
// length after (8), path length (4), the path's bytes, FNV-1a of all that (8). A struck-out
// record has zeros in place of "CPTXAPND"; an append whose length is not known when it starts
// is noted with the largest length there is until it is settled. Anything else, and a link, a
// record that is not the user's own or that others may read or write, is ignored and removed.
class AppendRecord final {
public:
    // What a record says.
    struct Note {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t before = 0;
        std::int64_t after = 0;
        QByteArray path;
    };

    // The record's name in the folder it is kept in.
    static constexpr char fileName[] = ".captorix-append";

    AppendRecord(QByteArray path, DiskSync sync)
        : m_path(std::move(path)), m_sync(std::move(sync)) {}
    ~AppendRecord() { letGo(); }
    AppendRecord(const AppendRecord&) = delete;
    AppendRecord& operator=(const AppendRecord&) = delete;

    const QByteArray& path() const { return m_path; }
    // Notes that `bytes` bytes (-1: a number not known yet) are about to be appended to
    // `file` (as fstat sees it now), open at `filePath`. false when no note could be put on
    // the disk: nothing is left of it then, and the append goes on unguarded.
    bool begin(const QByteArray& filePath, const struct stat& file, std::int64_t bytes);
    // The append noted has written `bytes` bytes in all, and they are on the disk: the note
    // says so from now on. false when the note could not be brought up to date: it is gone
    // then, and the append goes on unguarded.
    bool settle(std::int64_t bytes);
    // The append is complete and on the disk, or taken back: the note is struck out.
    void end();
    // Applies a record left by an earlier append and removes it. false when a torn piece
    // could not be cut off: the record stays for a later try.
    bool applyLeftover();
    // Removes the record file unless it holds the note of an append that did not end, and
    // closes it.
    void letGo();

private:
    // The record file open for writing, made afresh when there is none or when the one at
    // the path is no longer the one held open (`made` tells which). false when none can be
    // had.
    bool open(bool& made);
    void close();
    // Writes `content` as the record and flushes it (and its folder when it was `made`).
    bool write(const QByteArray& content, bool made);
    // Closes and removes the record file.
    void drop();

    QByteArray m_path;
    DiskSync m_sync;
    int m_fd = -1;
    struct stat m_held {};
    qsizetype m_size = 0; // what the file holds
    bool m_noted = false; // a note was written and not struck out
    Note m_note;          // the note last written
};

} // namespace host
