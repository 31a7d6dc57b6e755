#include "host/posix/DiskSync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace host {
namespace {

int retried(const std::function<int(int)>& call, int fd) {
    int result;
    do {
        result = call(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

} // namespace

DiskSync::DiskSync()
    : fileData([](int fd) { return ::fdatasync(fd); }), folder([](int fd) { return ::fsync(fd); }) {
}

int DiskSync::flushData(int fd) const {
    return retried(fileData, fd);
}

int DiskSync::flushFolderOf(const QByteArray& path) const {
    const int slash = path.lastIndexOf('/');
    const QByteArray parent = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : path.left(slash);
    const int fd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int err = retried(folder, fd);
    ::close(fd);
    return err;
}

} // namespace host
