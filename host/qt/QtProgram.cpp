#include "host/qt/QtProgram.h"

#include "host/PathBytes.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

// Whether a folder belongs to this user alone: a folder itself (no link to one), owned by
// the user, that nobody else may enter.
bool userAlone(const QByteArray& folder) {
    struct stat st {};
    return ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Where the per-user lock lives: a folder of the user's own in the temporary folder, never
// that shared folder itself, where another user could read the lock or take it first. When
// somebody else holds that name, the user's runtime folder, if it is the user's alone.
// Empty when neither is to be had.
QByteArray userLockFolder() {
    const QByteArray own =
        pathToBytes(QDir::tempPath()) + "/captorix-" + QByteArray::number(qulonglong(::geteuid()));
    ::mkdir(own.constData(), 0700); // or there from an earlier run
    if (userAlone(own))
        return own;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && userAlone(runtime))
        return runtime;
    return {};
}

enum class Lock { Taken, HeldElsewhere, Unavailable };

// Takes the lock `path` for the life of the process, or says why not. The file is opened
// only as a plain file of the user's own, never through a link.
Lock takeLock(const QByteArray& path, int& fd) {
    do {
        fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Lock::Unavailable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        fd = -1;
        return Lock::Unavailable;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return Lock::Taken;
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    fd = -1;
    return held ? Lock::HeldElsewhere : Lock::Unavailable;
}

// The folder of the program file as the file system names it, byte for byte; empty when
// the system does not say.
QByteArray executableFolder() {
    char target[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", target, sizeof target);
    if (n <= 0 || n >= ssize_t(sizeof target) || target[0] != '/')
        return {};
    const QByteArray file(target, n);
    // A program file removed while it runs is named with " (deleted)" appended.
    struct stat st {};
    if (::stat(file.constData(), &st) != 0)
        return {};
    const qsizetype slash = file.lastIndexOf('/');
    return slash == 0 ? QByteArray("/") : file.left(slash);
}

} // namespace

QtProgram::~QtProgram() {
    if (m_folderLock >= 0)
        ::close(m_folderLock);
    if (m_userLock >= 0)
        ::close(m_userLock);
}

QString QtProgram::folder() {
    const QByteArray folder = executableFolder();
    // Qt reports the folder without a trailing separator except for the root folder.
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : pathFromBytes(folder);
}

const ProgramPlaces& QtProgram::places() {
    if (!m_places)
        m_places = programPlaces(pathToBytes(folder()));
    return *m_places;
}

QString QtProgram::settingsFolder() {
    return pathFromBytes(places().settings);
}

QString QtProgram::capturesFolder() {
    return pathFromBytes(places().captures);
}

bool QtProgram::previousInstance() {
    if (m_checked)
        return false;
    // A lock that cannot be had at all (no folder of the user's own, a settings folder that
    // cannot be written) leaves the run unguarded by it rather than refuse to start.
    if (const QByteArray where = userLockFolder(); !where.isEmpty())
        if (takeLock(where + '/' + pathToBytes(m_lockName), m_userLock) == Lock::HeldElsewhere)
            return true;
    const QByteArray folder = places().settings;
    const QByteArray beside =
        (folder.endsWith('/') ? folder : folder + '/') + '.' + pathToBytes(m_lockName);
    if (takeLock(beside, m_folderLock) == Lock::HeldElsewhere) {
        if (m_userLock >= 0)
            ::close(m_userLock);
        m_userLock = -1;
        return true;
    }
    // The selection is named for the lock, without its extension.
    DisplayLock::Outcome onDisplay = DisplayLock::Outcome::Unavailable;
    m_displayLock =
        DisplayLock::take("_" + pathToBytes(m_lockName).split('.').front().toUpper(), onDisplay);
    if (onDisplay == DisplayLock::Outcome::HeldElsewhere) {
        for (int* fd : {&m_userLock, &m_folderLock}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        return true;
    }
    m_checked = true;
    return false;
}

void QtProgram::endNow() {
    if (m_beforeEnd)
        m_beforeEnd();
    m_aside.stopBetweenPieces();
    if (m_atEnd)
        m_atEnd();
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace host
