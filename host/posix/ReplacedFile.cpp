#include "host/posix/ReplacedFile.h"

#include "host/HostError.h"
#include "host/posix/DiskSync.h"
#include "host/posix/ErrnoError.h"
#include "host/posix/FileSizeSignal.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

// What has been written is sent on to the disk in pieces of this size as it comes, so that
// the flush before the file takes its name waits only for the last of them.
constexpr qint64 kWritebackPiece = qint64(8) << 20;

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
    // Asks the kernel to start writing the last whole piece out, without waiting for it;
    // only a hint, where the system has one.
    void startWriteback() {
#ifdef __linux__
        while (m_written - m_sentOn >= kWritebackPiece) {
            ::sync_file_range(m_fd, off_t(m_sentOn), off_t(kWritebackPiece),
                              SYNC_FILE_RANGE_WRITE);
            m_sentOn += kWritebackPiece;
        }
#endif
    }

    int m_fd;
    const QByteArray& m_native;
    qint64 m_written = 0;
    qint64 m_sentOn = 0;
};

// The errno a QSaveFile call left, or `fallback` when it failed without one (it refuses a
// folder, or a file it cannot write, by itself).
int failure(int fallback) {
    return errno != 0 ? errno : fallback;
}

// The file whose folder gets the new entry: a link's target.
QByteArray finalFile(const QByteArray& native) {
    const QFileInfo info(QFile::decodeName(native));
    return info.isSymLink() ? QFile::encodeName(info.symLinkTarget()) : native;
}

// Whether the file's folder is one that everybody may write to and that keeps each entry to
// its owner (sticky, like /tmp).
bool inSharedFolder(const QByteArray& native) {
    const int slash = native.lastIndexOf('/');
    const QByteArray parent = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : native.left(slash);
    struct stat dir {};
    return ::stat(parent.constData(), &dir) == 0 && (dir.st_mode & S_ISVTX) &&
           (dir.st_mode & S_IWOTH);
}

} // namespace

void replaceFile(const QByteArray& native, const ContentWriter& write, NewFileAccess access,
                 const DiskSync& sync) {
    struct stat st {};
    const bool existed = ::stat(native.constData(), &st) == 0;
    struct stat own {};
    if (::lstat(native.constData(), &own) == 0 && S_ISLNK(own.st_mode)) {
        // A link is followed to a plain file only (or to where one is to be made): what a
        // link to a device, a pipe or a folder points at is never replaced. Nor is a link
        // followed in a folder that everybody may write to: somebody else may have put it
        // there, to have the file written elsewhere.
        if ((existed && !S_ISREG(st.st_mode)) || inSharedFolder(native))
            throw HostError(ErrorNumber::PermissionDenied);
    }

    QSaveFile file(QFile::decodeName(native));
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        raiseErrno(failure(EACCES), native);
    const int fd = file.handle();
    if (!existed && access == NewFileAccess::OwnerOnly && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        raiseErrno(errno, native);

    // Whatever stops the writer discards the unnamed file with `file`.
    DescriptorSink sink(fd, native);
    write(sink);

    errno = 0;
    if (!file.commit())
        raiseErrno(failure(EIO), native);
    // The new entry made durable as well; a folder that cannot be synced is no failure.
    sync.flushFolderOf(finalFile(native));
}

} // namespace host
