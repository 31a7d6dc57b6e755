#pragma once

// Surroundings a test breaks on purpose: small file systems of its own, read-only mounts,
// immutable files. Mounts are made in a mount namespace of this test process only, so that
// nobody else sees them and none outlives the test.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace reliability {

inline std::string lastError() {
    return std::strerror(errno);
}

// Empty when this process may mount file systems of its own, else why not. The namespace
// is made once, for the main thread, which does all the file work in these tests (and
// whose children inherit it).
inline std::optional<std::string> privateMountsUnavailable() {
    static const std::optional<std::string> reason = []() -> std::optional<std::string> {
        if (::unshare(CLONE_NEWNS) != 0)
            return "cannot make a mount namespace of its own (" + lastError() +
                   "; it needs root or CAP_SYS_ADMIN)";
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "cannot make its mounts private (" + lastError() + ")";
        return std::nullopt;
    }();
    return reason;
}

// A tmpfs of `bytes` mounted on an existing folder while it lives.
class SmallDisk final {
public:
    SmallDisk(const QString& folder, int bytes) : m_folder(QFile::encodeName(folder)) {
        if ((m_failure = privateMountsUnavailable()))
            return;
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0)
            m_failure = "mount -t tmpfs failed: " + lastError();
        else
            m_mounted = true;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Why it could not be mounted, if it could not.
    const std::optional<std::string>& failure() const { return m_failure; }

    bool remountReadOnly() {
        return ::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) ==
               0;
    }

    // Fills the disk with a file of zeros, leaving `spare` bytes free (rounded down to pages).
    bool fill(int spare) {
        const QByteArray path = m_folder + "/filler";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        static const char zeros[4096] = {};
        off_t written = 0;
        for (;;) {
            const ssize_t n = ::write(fd, zeros, sizeof zeros);
            if (n <= 0)
                break;
            written += n;
        }
        const bool full = errno == ENOSPC;
        const bool freed = ::ftruncate(fd, written > spare ? written - spare : 0) == 0;
        ::close(fd);
        return full && freed;
    }

private:
    QByteArray m_folder;
    std::optional<std::string> m_failure;
    bool m_mounted = false;
};

// Sets or clears the immutable flag of a file or folder (chattr +i): not even root may
// then change it. Whether it worked.
inline bool setImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace reliability
