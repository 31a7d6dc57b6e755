#pragma once

#include "host/Files.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A whole text appended in one go, as one capture of the program is: started, written and
// finished, so that it is on the disk when this returns, or the file is as it was.
inline void appendWhole(host::Files& files, const QString& path, const QByteArray& bytes) {
    const std::unique_ptr<host::Appending> appending = files.startAppend(path, bytes.size());
    appending->write(bytes.constData(), bytes.size());
    appending->finish();
}
