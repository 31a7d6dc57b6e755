#pragma once

// Settings files that nobody would write by hand: what they hold, and the ways to put
// something other than a file in their place.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace reliability {

// Every byte value in turn, many times over.
inline QByteArray allByteValues(int times = 64) {
    QByteArray bytes;
    for (int t = 0; t < times; ++t)
        for (int b = 0; b < 256; ++b)
            bytes += char(b);
    return bytes;
}

// Bytes that are neither line ends, commas nor quotes, so that they stay within one value.
inline QByteArray binaryValue(int size) {
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i) {
        const char c = char((i * 131 + 7) & 0xff);
        if (c != '\r' && c != '\n' && c != ',' && c != '"' && c != ' ' && c != '\t')
            bytes += c;
    }
    return bytes;
}

inline QByteArray numberedLines(int count) {
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "/line/" + QByteArray::number(i) + "\r\n";
    return lines;
}

// Puts something in the settings file's place: a file with `content`, or (by name) a named
// pipe, a folder or a link to the endless device of zeros. Whether it worked.
inline bool place(const QString& path, const QByteArray& content, const char* special = nullptr) {
    const QByteArray native = QFile::encodeName(path);
    if (!special) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(content) == content.size();
    }
    const QByteArray kind(special);
    if (kind == "fifo")
        return ::mkfifo(native.constData(), 0644) == 0;
    if (kind == "folder")
        return QDir().mkdir(path);
    if (kind == "zeros")
        return ::symlink("/dev/zero", native.constData()) == 0;
    return false;
}

} // namespace reliability
