#include "host/posix/CaptureFileOpen.h"

#include "host/posix/SharedFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

int retriedOpenAt(int folder, const char* name, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::openat(folder, name, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Closes `fd` and fails with `err`, keeping errno as the caller reports it.
int failWith(int fd, int err) {
    if (fd >= 0)
        ::close(fd);
    errno = err;
    return -1;
}

} // namespace

int openCaptureFile(const QByteArray& native, int flags, mode_t mode) {
    const int slash = native.lastIndexOf('/');
    const QByteArray parent = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : native.left(slash);
    const QByteArray name = native.mid(slash + 1);
    const int folder = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || name.isEmpty()) {
        // The path's own open says what is wrong with it.
        if (folder >= 0)
            ::close(folder);
        return retriedOpenAt(AT_FDCWD, native.constData(), flags, mode);
    }
    struct stat dir {};
    const bool shared = ::fstat(folder, &dir) == 0 && othersMayWrite(dir);
    // Opened in the folder looked at, so that the folder cannot be swapped in between.
    const int fd = retriedOpenAt(folder, name.constData(), flags | (shared ? O_NOFOLLOW : 0), mode);
    const int openErr = errno;
    ::close(folder);
    if (!shared)
        return fd < 0 ? failWith(-1, openErr) : fd;
    if (fd < 0)
        return failWith(-1, openErr == ELOOP ? EACCES : openErr);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failWith(fd, errno);
    if (st.st_uid != ::geteuid())
        return failWith(fd, EACCES);
    return fd;
}

} // namespace host
