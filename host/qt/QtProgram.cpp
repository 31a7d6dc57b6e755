#include "host/qt/QtProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

// Whether a folder belongs to this user alone: a folder itself (no link to one), owned by
// the user, that nobody else may enter.
bool userAlone(const QString& folder) {
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Where the instance lock lives: the user's runtime folder. When the desktop names none fit
// for it, a folder of the user's own in the temporary folder, never that shared folder
// itself, where another user could read the lock or take it first. Empty when neither is
// to be had.
QString lockFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && userAlone(runtime))
        return runtime;
    const QString own =
        QDir::tempPath() + QStringLiteral("/captorix-") + QString::number(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700); // or there from an earlier run
    return userAlone(own) ? own : QString();
}

} // namespace

QString QtProgram::folder() {
    // Qt reports the folder without a trailing separator except for the root folder.
    return QCoreApplication::applicationDirPath();
}

bool QtProgram::previousInstance() {
    if (m_lock)
        return false;
    const QString folder = lockFolder();
    // Without a folder of the user's own there is no lock to be had: run unguarded rather
    // than refuse to start.
    if (folder.isEmpty())
        return false;
    const QString path = QDir(folder).filePath(m_lockName);
    auto lock = std::make_unique<QLockFile>(path);
    // A lock left by a run that crashed is taken over; a live one is never stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return true;
        // The lock cannot be made at all (no writable runtime folder): run unguarded
        // rather than refuse to start.
        return false;
    }
    // What it holds (process, host, program) is the user's business alone.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_lock = std::move(lock);
    return false;
}

void QtProgram::endNow() {
    if (m_atEnd)
        m_atEnd();
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace host
