#include "host/posix/AppendRecord.h"

#include "host/Xxhash.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/file.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace host {
namespace {

// The record's form; an earlier one, without the system's run, is still read.
constexpr char kMagic[8] = {'C', 'P', 'T', 'X', 'A', 'P', 'N', '3'};
constexpr char kMagicBefore[8] = {'C', 'P', 'T', 'X', 'A', 'P', 'N', '2'};
constexpr qsizetype kBootSize = 16;
constexpr qsizetype kFixedSize = 8 + 6 * 8 + kBootSize + 4;
constexpr qsizetype kFixedSizeBefore = 8 + 6 * 8 + 4;
constexpr qsizetype kHashSize = 8;
constexpr qsizetype kLargestNote = kFixedSize + PATH_MAX + kHashSize;
// The pages hashed, as the file's offsets count them: a write cut short by a kill ends at
// one of their boundaries.
constexpr std::int64_t kPage = 4096;
constexpr qsizetype kPageEntry = 16;
// What a record is struck out with, in place of kMagic.
constexpr char kStruckOut[8] = {};
// A record larger than this is not read: the pages of an append of 16 GiB.
constexpr qsizetype kLargest = kLargestNote + (qsizetype(4) << 20) * kPageEntry;

using Record = AppendRecord::Note;

std::uint64_t fnv1a(const char* data, qsizetype size) {
    std::uint64_t hash = 14695981039346656037ull;
    for (qsizetype i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

template <typename T> void put(QByteArray& out, T value) {
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

template <typename T> T take(const char* at) {
    return qFromLittleEndian<T>(at);
}

QByteArray encode(const Record& r) {
    QByteArray out(kMagic, sizeof kMagic);
    put(out, r.device);
    put(out, r.inode);
    put(out, r.birth);
    put(out, r.seed);
    put(out, r.before);
    put(out, r.after);
    out.append(r.boot.leftJustified(kBootSize, '\0', true));
    put(out, static_cast<std::uint32_t>(r.path.size()));
    out.append(r.path);
    put(out, fnv1a(out.constData(), out.size()));
    return out;
}

// Where the pages begin, after a note of `noteSize` bytes.
qsizetype pagesAt(qsizetype noteSize) {
    return (noteSize + kPageEntry - 1) / kPageEntry * kPageEntry;
}

// A record as read back: its note, and the hashes of the pages by the offsets they end at.
struct Read {
    Record note;
    std::unordered_multimap<std::int64_t, std::uint64_t> pages;
};

std::optional<Read> decode(const QByteArray& in) {
    if (in.size() < kFixedSizeBefore + 1 + kHashSize)
        return std::nullopt;
    const bool current = std::memcmp(in.constData(), kMagic, sizeof kMagic) == 0;
    if (!current && std::memcmp(in.constData(), kMagicBefore, sizeof kMagicBefore) != 0)
        return std::nullopt;
    const qsizetype fixed = current ? kFixedSize : kFixedSizeBefore;
    const char* p = in.constData() + sizeof kMagic;
    if (in.size() < fixed + 1 + kHashSize)
        return std::nullopt;
    const std::uint32_t pathSize = take<std::uint32_t>(in.constData() + fixed - 4);
    if (pathSize == 0 || pathSize > PATH_MAX || fixed + qsizetype(pathSize) + kHashSize > in.size())
        return std::nullopt;
    const qsizetype body = fixed + pathSize;
    if (take<std::uint64_t>(in.constData() + body) != fnv1a(in.constData(), body))
        return std::nullopt;
    Read r;
    r.note.device = take<std::uint64_t>(p);
    r.note.inode = take<std::uint64_t>(p + 8);
    r.note.birth = take<std::uint64_t>(p + 16);
    r.note.seed = take<std::uint64_t>(p + 24);
    r.note.before = take<std::int64_t>(p + 32);
    r.note.after = take<std::int64_t>(p + 40);
    if (current)
        r.note.boot = in.mid(8 + 48, kBootSize);
    if (r.note.before < 0 || (r.note.after <= r.note.before &&
                              !(current && r.note.after == AppendRecord::Note::kNotBegun)))
        return std::nullopt;
    r.note.path = in.mid(fixed, pathSize);
    if (r.note.path.contains('\0'))
        return std::nullopt;
    // Entries of earlier appends, or of one written over, may follow: they do not match.
    for (qsizetype at = pagesAt(body + kHashSize); at + kPageEntry <= in.size(); at += kPageEntry)
        r.pages.emplace(take<std::int64_t>(in.constData() + at),
                        take<std::uint64_t>(in.constData() + at + 8));
    return r;
}

// The birth time of the file at `path` in nanoseconds, 0 where the file system keeps none.
std::uint64_t birthOf(const char* path) {
#ifdef STATX_BTIME
    struct statx st {};
    if (::statx(AT_FDCWD, path, 0, STATX_BTIME, &st) == 0 && (st.stx_mask & STATX_BTIME))
        return std::uint64_t(st.stx_btime.tv_sec) * 1000000000u + st.stx_btime.tv_nsec;
#else
    (void)path;
#endif
    return 0;
}

bool readAllAt(int fd, char* data, qsizetype size, std::int64_t offset) {
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size_t(size - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

// Whether every page of the open file from the noted length to `end` is one the record has
// the hash of.
bool ownPiece(int fd, const Read& r, std::int64_t end) {
    std::vector<char> page(kPage);
    for (std::int64_t from = r.note.before; from < end;) {
        const std::int64_t to = std::min(end, (from / kPage + 1) * kPage);
        if (!readAllAt(fd, page.data(), qsizetype(to - from), from))
            return false;
        const std::uint64_t hash =
            XXH3_64bits_withSeed(page.data(), size_t(to - from), r.note.seed);
        const auto [first, last] = r.pages.equal_range(to);
        if (std::none_of(first, last, [&](const auto& entry) { return entry.second == hash; }))
            return false;
        from = to;
    }
    return true;
}

// Writes all of `bytes` at `offset` (the start of the file unless told).
bool writeAllAt(int fd, const QByteArray& bytes, std::int64_t offset = 0) {
    const char* data = bytes.constData();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, data + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The record in an open file, when it is one this user wrote: a plain file of the user's
// own that nobody else may read or write, of a record's size and form.
std::optional<Read> readRecord(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0 || st.st_size > kLargest)
        return std::nullopt;
    QByteArray content(qsizetype(st.st_size), '\0');
    if (!content.isEmpty() && !readAllAt(fd, content.data(), content.size(), 0))
        return std::nullopt;
    return decode(content);
}

bool sameFile(const struct stat& st, const char* path, const Record& r) {
    return S_ISREG(st.st_mode) && std::uint64_t(st.st_dev) == r.device &&
           std::uint64_t(st.st_ino) == r.inode && birthOf(path) == r.birth;
}

} // namespace

void AppendRecord::FreeHash::operator()(XXH3_state_t* state) const {
    XXH3_freeState(state);
}

AppendRecord::AppendRecord(QByteArray path, DiskSync sync, QByteArray boot)
    : m_path(std::move(path)), m_sync(std::move(sync)), m_page(XXH3_createState()),
      m_boot(std::move(boot)) {}

bool AppendRecord::open(bool& made) {
    made = false;
    struct stat st {};
    if (m_fd >= 0 && ::lstat(m_path.constData(), &st) == 0 && st.st_dev == m_held.st_dev &&
        st.st_ino == m_held.st_ino)
        return true;
    close();
    // Made afresh, never through a link or into a file somebody else put there.
    ::unlink(m_path.constData());
    const int fd =
        ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::fchmod(fd, 0600) != 0 || ::fstat(fd, &m_held) != 0) {
        ::close(fd);
        ::unlink(m_path.constData());
        return false;
    }
    m_fd = fd;
    m_size = 0;
    made = true;
    return true;
}

void AppendRecord::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
}

bool AppendRecord::arm(const QByteArray& filePath, const struct stat* file) {
    m_armed = false;
    if (!m_page || m_noted)
        return false;
    m_note = {file ? std::uint64_t(file->st_dev) : 0,
              file ? std::uint64_t(file->st_ino) : 0,
              file ? birthOf(filePath.constData()) : 0,
              QRandomGenerator::system()->generate64(),
              file ? std::int64_t(file->st_size) : 0,
              Note::kNotBegun,
              m_boot,
              filePath};
    bool made = false;
    if (!open(made))
        return false;
    QByteArray content = encode(m_note);
    // A record made afresh gets room for any note, struck out: a note written over it later
    // waits for no journal commit.
    if (made)
        content.append(QByteArray(pagesAt(kLargestNote) - content.size(), '\0'));
    if (!write(content, made)) {
        drop();
        return false;
    }
    m_armed = true;
    return true;
}

bool AppendRecord::begin(const QByteArray& filePath, const struct stat& file, std::int64_t bytes) {
    const bool ahead = m_armed;
    m_armed = false;
    if (bytes == 0 || !m_page)
        return false;
    const std::int64_t after =
        bytes < 0 ? std::numeric_limits<std::int64_t>::max() : file.st_size + bytes;
    const std::uint64_t birth = birthOf(filePath.constData());
    bool made = false;
    if (!open(made))
        return false;
    // The note ahead of a file that was not there yet serves the append that makes it.
    const bool aheadOfThis = m_note.inode == 0
                                 ? m_note.before == 0 && file.st_size == 0
                                 : m_note.device == std::uint64_t(file.st_dev) &&
                                       m_note.inode == std::uint64_t(file.st_ino) &&
                                       m_note.birth == birth && m_note.before == file.st_size;
    if (ahead && !made && aheadOfThis && m_note.path == filePath) {
        // Written over the note ahead, which is on the disk: a kill finds this one in its
        // place (the system has it), and a power cut one or the other, each of which keeps
        // the piece from being cut unproven.
        m_note.device = std::uint64_t(file.st_dev);
        m_note.inode = std::uint64_t(file.st_ino);
        m_note.birth = birth;
        m_note.after = after;
        const QByteArray note = encode(m_note);
        if (!writeAllAt(m_fd, note)) {
            drop();
            return false;
        }
        m_size = std::max(m_size, note.size());
        started(note.size());
        return true;
    }
    m_note = {std::uint64_t(file.st_dev),
              std::uint64_t(file.st_ino),
              birth,
              QRandomGenerator::system()->generate64(),
              file.st_size,
              after,
              m_boot,
              filePath};
    const QByteArray note = encode(m_note);
    if (!write(note, made)) {
        drop();
        return false;
    }
    started(note.size());
    return true;
}

void AppendRecord::started(qsizetype noteSize) {
    m_pagesAt = pagesAt(noteSize);
    m_reached = m_note.before;
    XXH3_64bits_reset_withSeed(m_page.get(), m_note.seed);
    m_pageBegun = false;
    m_noted = true;
}

bool AppendRecord::aboutToWrite(const char* data, qsizetype size) {
    if (!m_noted || m_fd < 0)
        return false;
    // The hash of each page this write fills or reaches into, in the order written; the
    // page it ends in is hashed again, further, by the next write.
    QByteArray entries;
    entries.reserve((size / kPage + 2) * kPageEntry);
    while (size > 0) {
        const std::int64_t pageEnd = (m_reached / kPage + 1) * kPage;
        const qsizetype part = qsizetype(std::min<std::int64_t>(size, pageEnd - m_reached));
        std::uint64_t hash = 0;
        if (!m_pageBegun && m_reached + part == pageEnd) {
            // A page whole in this write: hashed at once, the same hash as piece by piece.
            hash = XXH3_64bits_withSeed(data, size_t(part), m_note.seed);
        } else {
            XXH3_64bits_update(m_page.get(), data, size_t(part));
            hash = XXH3_64bits_digest(m_page.get());
            m_pageBegun = true;
        }
        m_reached += part;
        data += part;
        size -= part;
        put(entries, m_reached);
        put(entries, hash);
        if (m_reached == pageEnd && m_pageBegun) {
            XXH3_64bits_reset_withSeed(m_page.get(), m_note.seed);
            m_pageBegun = false;
        }
    }
    if (!writeAllAt(m_fd, entries, m_pagesAt)) {
        drop();
        m_noted = false;
        return false;
    }
    m_pagesAt += entries.size();
    m_size = std::max(m_size, m_pagesAt);
    return true;
}

bool AppendRecord::settle(std::int64_t bytes) {
    if (!m_noted || m_fd < 0)
        return false;
    m_note.after = m_note.before + bytes;
    if (!write(encode(m_note), false)) {
        drop();
        m_noted = false;
        return false;
    }
    return true;
}

bool AppendRecord::write(const QByteArray& content, bool made) {
    // Written over the start of what the file holds, which keeps its blocks: only the content
    // is flushed. What follows it is the pages of earlier appends, which match no later one.
    const bool ok = writeAllAt(m_fd, content) && m_sync.flushData(m_fd) == 0 &&
                    (!made || m_sync.flushFolderOf(m_path) == 0);
    if (ok)
        m_size = std::max(m_size, content.size());
    return ok;
}

void AppendRecord::drop() {
    close();
    ::unlink(m_path.constData());
}

void AppendRecord::end() {
    // Not flushed: a record that comes back after a power cut finds its file whole.
    if (m_fd >= 0 && ::pwrite(m_fd, kStruckOut, sizeof kStruckOut, 0) != sizeof kStruckOut) {
        close();
        ::unlink(m_path.constData());
    }
    m_noted = false;
    m_armed = false;
}

void AppendRecord::letGo() {
    if (m_fd < 0)
        return;
    struct stat st {};
    if (!m_noted && ::lstat(m_path.constData(), &st) == 0 && st.st_dev == m_held.st_dev &&
        st.st_ino == m_held.st_ino)
        ::unlink(m_path.constData());
    close();
}

bool AppendRecord::applyLeftover() {
    // The file held open is the one looked at now, and is made afresh for the next note.
    close();
    m_noted = false;
    m_armed = false;
    m_finding.reset();
    struct stat at {};
    if (::lstat(m_path.constData(), &at) != 0)
        return true;
    if (!S_ISREG(at.st_mode) || at.st_uid != ::geteuid() || (at.st_mode & 077) != 0) {
        // Not one this program wrote: neither read nor removed.
        m_finding = Finding{.kind = Finding::Kind::NotARecord, .path = m_path};
        return false;
    }
    const int fd = ::open(m_path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    const std::optional<Read> r = readRecord(fd);
    ::close(fd);
    bool done = true;
    // Only the file the record names, and only when the piece past the noted length is there
    // and is the record's own: the path is looked at first and the file it leads to opened
    // then checked again, so that nothing else is ever opened for writing or cut.
    struct stat st {};
    const char* path = r ? r->note.path.constData() : nullptr;
    if (r && r->note.after == Note::kNotBegun)
        applyAhead(r->note);
    else if (r && ::stat(path, &st) == 0 && sameFile(st, path, r->note) &&
             st.st_size > r->note.before && st.st_size < r->note.after) {
        const Finding waiting{.kind = Finding::Kind::WaitingPiece,
                              .path = r->note.path,
                              .offset = r->note.before,
                              .length = std::int64_t(st.st_size) - r->note.before,
                              .device = r->note.device,
                              .inode = r->note.inode};
        const int file = ::open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file < 0) {
            // Cannot be cut now (a file made read-only): the record waits for a later try.
            done = false;
            m_finding = waiting;
        } else if (::flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            // Another run appends to it this moment: the record waits for a later try.
            done = false;
            m_finding = waiting;
            ::close(file);
        } else {
            if (::fstat(file, &st) == 0 && sameFile(st, path, r->note) &&
                st.st_size > r->note.before && st.st_size < r->note.after) {
                if (ownPiece(file, *r, st.st_size)) {
                    done = ::ftruncate(file, off_t(r->note.before)) == 0 &&
                           m_sync.flushData(file) == 0;
                    if (!done)
                        m_finding = waiting;
                } else {
                    m_finding = waiting;
                    m_finding->kind = Finding::Kind::UnprovenPiece;
                }
            }
            ::close(file);
        }
    }
    if (!done)
        return false;
    if (::unlink(m_path.constData()) == 0) {
        m_sync.flushFolderOf(m_path);
    } else if (r) {
        // A folder that no longer lets it go (made read-only): struck out where it is, so that
        // it is not taken for an append under way again.
        const int again = ::open(m_path.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (again >= 0) {
            if (::pwrite(again, kStruckOut, sizeof kStruckOut, 0) == sizeof kStruckOut)
                m_sync.flushData(again);
            ::close(again);
        }
    }
    return true;
}

void AppendRecord::applyAhead(const Note& note) {
    // Written ahead, and left by a kill: the append it was for had not begun, or its own note
    // would stand here (the system keeps what was written before a kill), so whatever lies
    // past the noted length is somebody else's. Left by a power cut (another run of the
    // system, or one that cannot be told), the append may have begun and its note been lost:
    // what lies past the noted length is left, and told.
    // A note ahead of a file that was not there yet names no file: whatever is there now may
    // have been made by the append.
    struct stat st {};
    const char* path = note.path.constData();
    if (sameBoot(note.boot, m_boot) || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode) ||
        (note.inode != 0 && !sameFile(st, path, note)) || st.st_size <= note.before)
        return;
    m_finding = Finding{.kind = Finding::Kind::UnprovenPiece,
                        .path = note.path,
                        .offset = note.before,
                        .length = std::int64_t(st.st_size) - note.before};
}

bool AppendRecord::holdsBack(const struct stat& file) const {
    return m_finding && m_finding->kind == Finding::Kind::WaitingPiece &&
           m_finding->device == std::uint64_t(file.st_dev) &&
           m_finding->inode == std::uint64_t(file.st_ino);
}

} // namespace host
