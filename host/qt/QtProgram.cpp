#include "host/qt/QtProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

namespace host {

QString QtProgram::folder() {
    // Qt reports the folder without a trailing separator except for the root folder.
    return QCoreApplication::applicationDirPath();
}

bool QtProgram::previousInstance() {
    if (m_lock)
        return false;
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    auto lock = std::make_unique<QLockFile>(QDir(runtime).filePath(m_lockName));
    // A lock left by a run that crashed is taken over; a live one is never stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return true;
        // The lock cannot be made at all (no writable runtime folder): run unguarded
        // rather than refuse to start.
        return false;
    }
    m_lock = std::move(lock);
    return false;
}

void QtProgram::endNow() {
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace host
