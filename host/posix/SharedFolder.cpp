#include "host/posix/SharedFolder.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace host {
namespace {

// Whether `gid` is this user's private group: the user's primary group, named as the user, and
// nobody else named as its member.
bool isPrivateGroup(gid_t gid) {
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> userBuffer(hint > 0 ? size_t(hint) : 16384);
    struct passwd user {};
    struct passwd* foundUser = nullptr;
    if (::getpwuid_r(::geteuid(), &user, userBuffer.data(), userBuffer.size(), &foundUser) != 0 ||
        !foundUser || user.pw_gid != gid)
        return false;
    std::vector<char> groupBuffer(65536);
    struct group group {};
    struct group* foundGroup = nullptr;
    if (::getgrgid_r(gid, &group, groupBuffer.data(), groupBuffer.size(), &foundGroup) != 0 ||
        !foundGroup || std::strcmp(group.gr_name, user.pw_name) != 0)
        return false;
    for (char** member = group.gr_mem; member && *member; ++member)
        if (std::strcmp(*member, user.pw_name) != 0)
            return false;
    return true;
}

} // namespace

bool othersMayWrite(const struct stat& folder) {
    if (folder.st_mode & S_IWOTH)
        return true;
    return (folder.st_mode & S_IWGRP) && !isPrivateGroup(folder.st_gid);
}

bool othersMayWriteIn(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && othersMayWrite(st);
}

} // namespace host
