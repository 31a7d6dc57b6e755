#include "host/posix/AppendRecord.h"

#include <QtEndian>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <unistd.h>

namespace host {
namespace {

constexpr char kMagic[8] = {'C', 'P', 'T', 'X', 'A', 'P', 'N', 'D'};
constexpr qsizetype kFixedSize = 8 + 4 * 8 + 4;
constexpr qsizetype kHashSize = 8;
constexpr qsizetype kLargest = kFixedSize + PATH_MAX + kHashSize;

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
    put(out, r.before);
    put(out, r.after);
    put(out, static_cast<std::uint32_t>(r.path.size()));
    out.append(r.path);
    put(out, fnv1a(out.constData(), out.size()));
    return out;
}

std::optional<Record> decode(const QByteArray& in) {
    if (in.size() < kFixedSize + 1 + kHashSize || in.size() > kLargest ||
        std::memcmp(in.constData(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const qsizetype body = in.size() - kHashSize;
    if (take<std::uint64_t>(in.constData() + body) != fnv1a(in.constData(), body))
        return std::nullopt;
    const char* p = in.constData() + sizeof kMagic;
    Record r;
    r.device = take<std::uint64_t>(p);
    r.inode = take<std::uint64_t>(p + 8);
    r.before = take<std::int64_t>(p + 16);
    r.after = take<std::int64_t>(p + 24);
    const std::uint32_t pathSize = take<std::uint32_t>(p + 32);
    if (pathSize != std::uint64_t(body - kFixedSize) || r.before < 0 || r.after <= r.before)
        return std::nullopt;
    r.path = in.mid(kFixedSize, pathSize);
    if (r.path.contains('\0'))
        return std::nullopt;
    return r;
}

// Writes all of `bytes` at the start of the file.
bool writeAllAt(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(bytes.size() - done), off_t(done));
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
std::optional<Record> readRecord(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0 || st.st_size > kLargest)
        return std::nullopt;
    QByteArray content(qsizetype(st.st_size), '\0');
    qsizetype got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(fd, content.data() + got, size_t(content.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += n;
    }
    return decode(content);
}

bool sameFile(const struct stat& st, const Record& r) {
    return S_ISREG(st.st_mode) && std::uint64_t(st.st_dev) == r.device &&
           std::uint64_t(st.st_ino) == r.inode;
}

} // namespace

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

bool AppendRecord::begin(const QByteArray& filePath, const struct stat& file, std::int64_t bytes) {
    if (bytes == 0)
        return false;
    const std::int64_t after =
        bytes < 0 ? std::numeric_limits<std::int64_t>::max() : file.st_size + bytes;
    m_note = {std::uint64_t(file.st_dev), std::uint64_t(file.st_ino), file.st_size, after,
              filePath};
    bool made = false;
    if (!open(made))
        return false;
    if (!write(encode(m_note), made)) {
        drop();
        return false;
    }
    m_noted = true;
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
    // A file of the same length as before keeps its blocks: only the content is flushed.
    const bool ok = writeAllAt(m_fd, content) &&
                    (content.size() >= m_size || ::ftruncate(m_fd, off_t(content.size())) == 0) &&
                    m_sync.flushData(m_fd) == 0 && (!made || m_sync.flushFolderOf(m_path) == 0);
    if (ok)
        m_size = content.size();
    return ok;
}

void AppendRecord::drop() {
    close();
    ::unlink(m_path.constData());
}

void AppendRecord::end() {
    // Not flushed: a record that comes back after a power cut finds its file whole.
    static constexpr char struckOut[sizeof kMagic] = {};
    if (m_fd >= 0 && ::pwrite(m_fd, struckOut, sizeof struckOut, 0) != sizeof struckOut) {
        close();
        ::unlink(m_path.constData());
    }
    m_noted = false;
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
    const int fd = ::open(m_path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return true;
    bool done = true;
    if (fd >= 0) {
        const std::optional<Record> r = readRecord(fd);
        ::close(fd);
        // Only the file the record names, and only when the piece is there: the path is
        // looked at first and the file it leads to opened then checked again, so that
        // nothing else is ever opened for writing or cut.
        struct stat st {};
        if (r && ::stat(r->path.constData(), &st) == 0 && sameFile(st, *r) &&
            st.st_size > r->before && st.st_size < r->after) {
            const int file =
                ::open(r->path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (file >= 0) {
                if (::fstat(file, &st) == 0 && sameFile(st, *r) && st.st_size > r->before &&
                    st.st_size < r->after)
                    done = ::ftruncate(file, off_t(r->before)) == 0 && m_sync.flushData(file) == 0;
                ::close(file);
            }
        }
    }
    if (done) {
        ::unlink(m_path.constData());
        m_sync.flushFolderOf(m_path);
    }
    return done;
}

} // namespace host
