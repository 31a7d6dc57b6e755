#include "host/posix/ReplacedFile.h"

#include "host/HostError.h"
#include "host/posix/DiskSync.h"
#include "host/posix/ErrnoError.h"
#include "host/posix/FileSizeSignal.h"
#include "host/posix/SharedFolder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

constexpr int kMaxNameBytes = 255;
// Links followed one after the other at most, as the kernel does.
constexpr int kMaxLinks = 40;

// What has been written is sent on to the disk in pieces of this size as it comes, so that
// the flush before the file takes its name waits only for the last of them.
constexpr qint64 kWritebackPiece = qint64(8) << 20;

QByteArray folderOf(const QByteArray& native) {
    const int slash = native.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
}

// The file that is to be replaced: `native` itself, or the file at the end of its links (which
// need not exist yet). A link is followed to a plain file only: what a link to a device, a pipe
// or a folder points at is never replaced. Nor is a link followed in a folder that others may
// write to: somebody else may have put it there, to have the file written elsewhere.
QByteArray fileToReplace(const QByteArray& native) {
    QByteArray path = native;
    for (int followed = 0;; ++followed) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            if (followed > 0 && ::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
                throw HostError(ErrorNumber::PermissionDenied);
            return path;
        }
        if (followed == kMaxLinks)
            raiseErrno(ELOOP, native);
        if (othersMayWriteIn(folderOf(path)))
            throw HostError(ErrorNumber::PermissionDenied);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.constData(), target, sizeof target);
        if (length <= 0 || length == ssize_t(sizeof target))
            raiseErrno(length < 0 ? errno : ENAMETOOLONG, native);
        const QByteArray next(target, length);
        path = next.startsWith('/') ? next : folderOf(path) + '/' + next;
    }
}

// Puts the extended attributes of the file at `from` (its access list among them) on the file
// open as `to`, as far as the file system and the user's rights allow: one that cannot be set
// is left off rather than cost the capture.
void copyExtendedAttributes(const QByteArray& from, int to) {
    const ssize_t size = ::listxattr(from.constData(), nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(size_t(size) + 1);
    const ssize_t listed = ::listxattr(from.constData(), names.data(), names.size());
    std::vector<char> value;
    for (ssize_t at = 0; at < listed; at += ssize_t(std::strlen(names.data() + at)) + 1) {
        const char* name = names.data() + at;
        const ssize_t length = ::getxattr(from.constData(), name, nullptr, 0);
        if (length < 0)
            continue;
        value.resize(size_t(length) + 1);
        const ssize_t got = ::getxattr(from.constData(), name, value.data(), value.size());
        if (got >= 0)
            ::fsetxattr(to, name, value.data(), size_t(got), 0);
    }
}

// The content written straight to the descriptor of the unnamed file, with the errno of a
// failure turned into the host's error.
class DescriptorSink final : public ContentSink {
public:
    DescriptorSink(int fd, const QByteArray& native) : m_fd(fd), m_native(native) {
        failWritesPastTheSizeLimit();
    }

    void append(QByteArrayView bytes) override {
        const char* data = bytes.data();
        qint64 left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(std::min(left, kWritebackPiece)));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                raiseErrno(errno, m_native);
            }
            data += n;
            left -= n;
            m_written += n;
            startWriteback();
        }
    }

private:
    // Asks the kernel to start writing each whole piece out, without waiting for it; only a
    // hint, where the system has one.
    void startWriteback() {
#ifdef __linux__
        while (m_written - m_sentOn >= kWritebackPiece) {
            ::sync_file_range(m_fd, off_t(m_sentOn), off_t(kWritebackPiece), SYNC_FILE_RANGE_WRITE);
            m_sentOn += kWritebackPiece;
        }
#endif
    }

    int m_fd;
    const QByteArray& m_native;
    qint64 m_written = 0;
    qint64 m_sentOn = 0;
};

// The name a new file has beside `file` until the rename gives it the file's.
QByteArray besideName(const QByteArray& file) {
    const int slash = file.lastIndexOf('/');
    return folderOf(file) + "/." + file.mid(slash + 1).left(kMaxNameBytes - 16) + ".captorix-new";
}

int linkDescriptor(int fd, const QByteArray& name) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

// Gives the complete file open as `fd` the name `file`; the errno of a failure, 0 on
// success. Where no file has the name yet, the file simply takes it. An old file is replaced
// in one step by a rename, which needs a name for the new file first: a kill between the two
// leaves the new file under that name, the same each time, which the next replace of the file, or
// the next start, clears away.
int linkIn(int fd, const QByteArray& file) {
    const int err = linkDescriptor(fd, file);
    if (err != EEXIST)
        return err;
    const QByteArray beside = besideName(file);
    ::unlink(beside.constData());
    if (const int besideErr = linkDescriptor(fd, beside))
        return besideErr;
    if (::rename(beside.constData(), file.constData()) != 0) {
        const int renameErr = errno;
        ::unlink(beside.constData());
        return renameErr;
    }
    return 0;
}

// The new content's file in the folder of the file it is to replace: unnamed where the system
// can make one (a kill leaves nothing then), else under a hidden name of its own. Closed, and
// its name removed, unless it was linked in.
class NewFile final {
public:
    NewFile(const QByteArray& file, mode_t mode, const QByteArray& native) {
        const QByteArray folder = folderOf(file);
#ifdef O_TMPFILE
        m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            raiseErrno(errno, native);
#endif
        if (m_fd < 0) {
            const int slash = file.lastIndexOf('/');
            m_name = folder + "/." + file.mid(slash + 1).left(kMaxNameBytes - 12) + ".XXXXXX";
            m_fd = ::mkostemp(m_name.data(), O_CLOEXEC);
            if (m_fd < 0)
                raiseErrno(errno, native);
        }
    }
    ~NewFile() {
        ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int fd() const {
        return m_fd;
    }

private:
    int m_fd = -1;
    QByteArray m_name;
};

} // namespace

void replaceFile(const QByteArray& native, const ContentWriter& write, NewFileAccess access,
                 const DiskSync& sync) {
    const QByteArray file = fileToReplace(native);
    struct stat st {};
    const bool existed = ::stat(file.constData(), &st) == 0;
    // A folder is never replaced, nor a file the user may not write, nor, in a folder others
    // may write to, a file somebody else put there.
    if (existed && (S_ISDIR(st.st_mode) || ::access(file.constData(), W_OK) != 0))
        raiseErrno(S_ISDIR(st.st_mode) ? EISDIR : EACCES, native);
    const bool ours = existed && st.st_uid == ::geteuid();
    if (existed && !ours && othersMayWriteIn(folderOf(file)))
        raiseErrno(EACCES, native);

    // The new file is the user's. In place of one of the user's own it keeps what the old one
    // had: its group, its mode, its access list and other extended attributes. In place of
    // another user's file (one the user may write, in a folder of the user's) it is made for
    // the user alone, as the user's new files are: whoever could read the old one has no claim
    // on what the user captures now. A new one is made as asked.
    const bool ownerOnly = access == NewFileAccess::OwnerOnly || (existed && !ours);
    const NewFile made(file, ownerOnly ? 0600 : 0666, native);
    const int fd = made.fd();
    if (ours) {
        struct stat now {};
        if (::fstat(fd, &now) == 0 && now.st_gid != st.st_gid &&
            ::fchown(fd, uid_t(-1), st.st_gid) != 0)
            st.st_mode &= ~mode_t(S_ISGID); // a group the user is not in: the mode without it
        if (::fchmod(fd, st.st_mode & 07777) != 0)
            raiseErrno(errno, native);
        copyExtendedAttributes(file, fd);
    } else if (ownerOnly && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        raiseErrno(errno, native);
    }

    // Whatever stops the writer discards the new file with `made`.
    DescriptorSink sink(fd, native);
    write(sink);

    // On the disk before it takes the name; then the folder's new entry as well (a folder
    // that cannot be synced is no failure).
    int err = sync.flushData(fd);
    if (err == 0)
        err = linkIn(fd, file);
    if (err != 0)
        raiseErrno(err, native);
    sync.flushFolderOf(file);
}

void clearLeftoverOf(const QByteArray& native) {
    const QByteArray beside = besideName(native);
    struct stat st {};
    if (::lstat(beside.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_nlink == 1)
        ::unlink(beside.constData());
}

} // namespace host
