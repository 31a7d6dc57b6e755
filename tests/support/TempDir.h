#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "tests/support/QtPrinters.h"

// A temporary folder for one test, removed with everything in it afterwards.
class TempDir final {
public:
    TempDir();
    // Removes names Qt cannot spell too (bytes that are not UTF-8).
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    QString path() const { return m_dir.path(); }
    // Full path of a name inside the folder.
    QString file(const QString& name) const;

    static QByteArray readAll(const QString& path);
    static void write(const QString& path, const QByteArray& content);
    static bool exists(const QString& path);

private:
    QTemporaryDir m_dir;
};
