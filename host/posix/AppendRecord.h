#pragma once

#include "host/Files.h"
#include "host/posix/BootId.h"
#include "host/posix/DiskSync.h"

#include <QByteArray>

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>

// The hash state of xxHash, which the record keeps for the page an append is in.
struct XXH3_state_s;

namespace host {

// The note of an append under way, so that an append torn by a kill or a power cut is
// undone at the next start, and nothing else ever is. Before the first byte is written, a
// small file records which file is appended to (its device, inode and birth time where the
// file system keeps one, and its path), its length before the append and its length once the
// append is whole; that much is on the disk first. Then, before each write, the record is
// given the hash of every page of the file the write fills (4 KiB pages, as the file's
// offsets count them, and the part of the last one written so far), each hash seeded afresh
// for every append. The record is struck out once the append is complete and flushed, or
// taken back.
//
// The note is written ahead: once an append has ended, the record is given the note of the
// next one (the same file, its length now, a fresh seed, and no length after: it has not
// begun) and that is put on the disk, away from any capture's way. An append that begins on
// that file at that length writes its own note over it without waiting for the disk: a kill
// leaves that note (the system keeps what was written before it), a power cut that note or
// the one ahead, and neither lets a piece be cut unproven. Any other append puts its own note
// on the disk first.
//
// A record found at the start belongs to an append that never finished. Its file is cut back
// to the length before the append only when it can be shown that what lies past it is this
// program's own torn piece: the same file, not grown to the whole length, and every page past
// the noted length, up to the file's end, equal to a page the record has the hash of. A write
// that a kill cuts short ends at a page boundary, so a torn piece can always be shown to be
// ours; anything else past the noted length (a line another program appended meanwhile, a
// note typed in, a new file that got the old one's inode, a record naming another file) does
// not match, and the file is left exactly as it is: the record tells where the piece that may
// be torn lies instead. After a power cut the hashes written since the last flush may be lost:
// the piece is left then, and told, rather than cut unproven. A note ahead is never cut by:
// after a kill, what lies past its length is somebody else's, and left untold; a note ahead
// of another run of the system (a power cut came) tells of it, as the append's own note may
// have been lost.
//
// The record file is made once and kept open while the program runs, each note written over
// the last in place: flushing a block the file already has costs the disk one write, where a
// new file costs a journal commit, which waits for whatever else is waiting to be written.
// It is removed when the program ends (let go), and at the next start when the program could
// not remove it.
//
// The record, little-endian: "CPTXAPN3", device (8 bytes), inode (8), birth time in
// nanoseconds (8, 0 where the file system keeps none), the hashes' seed (8), length before (8),
// length after (8; -1 in a note ahead), the system's run (16, BootId), path length (4), the
// path's bytes, FNV-1a of all that (8); then, from the next multiple of 16 on, the pages: the
// offset a page's part ends at (8) and its XXH3 hash with the seed (8). A record of an earlier
// form, "CPTXAPN2", has no system's run and no note ahead, and is applied as it always was. A
// struck-out record has zeros in place of "CPTXAPN3"; an append whose length is not known when
// it starts is noted with the largest length there is until it is settled. Anything else in a
// file of the user's own is ignored and removed; a link, a folder, or a file that is not the
// user's own or that others may read or write, is left as it is and told, and appends go
// unguarded while it is there.
class AppendRecord final {
public:
    // What a record says.
    struct Note {
        // The length after of a note written ahead of its append, which has not begun.
        static constexpr std::int64_t kNotBegun = -1;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t birth = 0;
        std::uint64_t seed = 0;
        std::int64_t before = 0;
        std::int64_t after = 0;
        QByteArray boot; // the system's run it was written in (BootId)
        QByteArray path;
    };
    // What applying a record found at the start left for the user to know: a piece it could
    // not show to be its own (the record removed), its own torn piece that cannot be cut off
    // now (the record kept for a later try, nothing appended to that file meanwhile), or what
    // stands at the record's place is no record of this program's (left as it is, appends
    // unguarded while it is there).
    struct Finding {
        using Kind = AppendGuardFinding::Kind;
        Kind kind = Kind::UnprovenPiece;
        QByteArray path; // the file appended to; for NotARecord, the record's place
        std::int64_t offset = 0;
        std::int64_t length = 0;
        std::uint64_t device = 0; // the file appended to, for Waiting
        std::uint64_t inode = 0;
    };

    // The record's name in the folder it is kept in.
    static constexpr char fileName[] = ".captorix-append";

    // `boot`: the system's run this is (thisBoot), which tells a kill from a power cut.
    AppendRecord(QByteArray path, DiskSync sync, QByteArray boot = thisBoot());
    ~AppendRecord() { letGo(); }
    AppendRecord(const AppendRecord&) = delete;
    AppendRecord& operator=(const AppendRecord&) = delete;

    const QByteArray& path() const { return m_path; }
    // Notes ahead that the next append goes to `file` (as stat sees it now; nullptr: there is
    // no file there yet), at `filePath`, and puts that on the disk: an append that begins on
    // the same file at the same length (or makes it) then needs no flush before its first
    // byte. false when it could not be put on the disk: nothing is left of it then.
    bool arm(const QByteArray& filePath, const struct stat* file);
    // Notes that `bytes` bytes (-1: a number not known yet) are about to be appended to
    // `file` (as fstat sees it now), open at `filePath`: over the note written ahead for it
    // when there is one (the same file, at the same length), otherwise afresh, and put on the
    // disk. false when no note could be kept: nothing is left of it then, and the append goes
    // on unguarded.
    bool begin(const QByteArray& filePath, const struct stat& file, std::int64_t bytes);
    // The next `size` bytes of the append noted are about to be written: the hashes of the
    // pages they fill go into the record first. false when they could not be written: the
    // record is gone then, and the append goes on unguarded.
    bool aboutToWrite(const char* data, qsizetype size);
    // The append noted has written `bytes` bytes in all, and they are on the disk: the note
    // says so from now on. false when the note could not be brought up to date: it is gone
    // then, and the append goes on unguarded.
    bool settle(std::int64_t bytes);
    // The append is complete and on the disk, or taken back: the note is struck out.
    void end();
    // Applies a record left by an earlier append and removes it. false when it cannot be
    // applied now (a WaitingPiece or NotARecord finding): it stays for a later try.
    bool applyLeftover();
    // Whether `file` (as fstat sees it) holds a torn piece that waits to be cut off.
    bool holdsBack(const struct stat& file) const;
    // Removes the record file unless it holds the note of an append that did not end, and
    // closes it.
    void letGo();
    // What applying the last record found left for the user to know, if anything.
    const std::optional<Finding>& finding() const { return m_finding; }

private:
    // The record file open for writing, made afresh when there is none or when the one at
    // the path is no longer the one held open (`made` tells which). false when none can be
    // had.
    bool open(bool& made);
    void close();
    // Writes `content` as the record and flushes it (and its folder when it was `made`).
    bool write(const QByteArray& content, bool made);
    // Sets the record up for the append noted in m_note.
    void started(qsizetype noteSize);
    // What applying a note written ahead finds: bytes past its length are nobody's to cut.
    void applyAhead(const Note& note);
    // Closes and removes the record file.
    void drop();

    QByteArray m_path;
    DiskSync m_sync;
    int m_fd = -1;
    struct stat m_held {};
    qsizetype m_size = 0; // what the file holds
    bool m_noted = false; // a note was written and not struck out
    bool m_armed = false; // m_note was written ahead of its append, which has not begun
    Note m_note;          // the note last written
    // The pages of the append under way: where the next one goes in the record, where the
    // append has got to in its file, and the hash of the page it is in so far.
    qsizetype m_pagesAt = 0;
    std::int64_t m_reached = 0;
    struct FreeHash {
        void operator()(::XXH3_state_s* state) const;
    };
    std::unique_ptr<::XXH3_state_s, FreeHash> m_page;
    QByteArray m_boot;
    bool m_pageBegun = false; // part of the page is in m_page
    std::optional<Finding> m_finding;
};

} // namespace host
