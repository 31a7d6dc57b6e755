#include "host/posix/ErrnoError.h"

#include "host/HostError.h"

#include <cerrno>
#include <sys/stat.h>

namespace host {
namespace {

bool parentExists(const QByteArray& native) {
    const int slash = native.lastIndexOf('/');
    if (slash < 0)
        return true;
    const QByteArray parent = slash == 0 ? QByteArray("/") : native.left(slash);
    struct stat st {};
    return ::stat(parent.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

void raiseErrno(int err, const QByteArray& native) {
    switch (err) {
    case ENOENT:
        throw HostError(parentExists(native) ? ErrorNumber::FileNotFound
                                             : ErrorNumber::PathNotFound);
    case ENOTDIR:
        throw HostError(ErrorNumber::PathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
        throw HostError(ErrorNumber::PermissionDenied);
    case ENOSPC:
    case EDQUOT:
        throw HostError(ErrorNumber::DiskFull);
    case EFBIG:
        throw HostError(ErrorNumber::FileTooLarge);
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case ELOOP:
        throw HostError(ErrorNumber::BadFileName);
    default:
        throw HostError(ErrorNumber::DeviceError);
    }
}

} // namespace host
