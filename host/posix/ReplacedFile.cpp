#include "host/posix/ReplacedFile.h"

#include "host/HostError.h"
#include "host/posix/DiskSync.h"
#include "host/posix/ErrnoError.h"
#include "host/posix/FileSizeSignal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Whether a folder is one that everybody may write to and that keeps each entry to its owner
// (sticky, like /tmp).
bool isShared(const QByteArray& folder) {
    struct stat st {};
    return ::stat(folder.constData(), &st) == 0 && (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
}

// The file that is to be replaced: `native` itself, or the file at the end of its links (which
// need not exist yet). A link is followed to a plain file only: what a link to a device, a pipe
// or a folder points at is never replaced. Nor is a link followed in a folder that everybody
// may write to: somebody else may have put it there, to have the file written elsewhere.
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
        if (isShared(folderOf(path)))
            throw HostError(ErrorNumber::PermissionDenied);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.constData(), target, sizeof target);
        if (length <= 0 || length == ssize_t(sizeof target))
            raiseErrno(length < 0 ? errno : ENAMETOOLONG, native);
        const QByteArray next(target, length);
        path = next.startsWith('/') ? next : folderOf(path) + '/' + next;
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
    // A folder is never replaced, nor a file the user may not write.
    if (existed && (S_ISDIR(st.st_mode) || ::access(file.constData(), W_OK) != 0))
        raiseErrno(S_ISDIR(st.st_mode) ? EISDIR : EACCES, native);

    // The new file has the old file's mode if there is one; a new one is made as asked.
    const NewFile made(file, access == NewFileAccess::OwnerOnly ? 0600 : 0666, native);
    const int fd = made.fd();
    if (existed && ::fchmod(fd, st.st_mode & 07777) != 0)
        raiseErrno(errno, native);
    if (!existed && access == NewFileAccess::OwnerOnly && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        raiseErrno(errno, native);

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
