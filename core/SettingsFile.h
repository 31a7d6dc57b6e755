#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace host {
class Files;
}

// The settings file's text form. Each value stands on a line of its own, ended by CR LF.
// Reading takes free-format values: blanks before a value are skipped, a value ends at a
// comma or at the end of its line, and a value that begins with a double quote ends at
// the next double quote ("" inside it stands for one quote). Writing quotes exactly the
// values that would not read back unchanged otherwise, so a plain two-line file looks as
// it always has.
namespace settings_file {

// Largest settings file that is read; a bigger one counts as unreadable.
inline constexpr std::int64_t kMaxBytes = 16 * 1024 * 1024;

QByteArray format(const QStringList& values);

// Reads values one at a time from the file's content, as the settings commands need:
// open, read, read, close, each of which can fail on its own.
class Reader final {
public:
    // Raises the host's error when the file cannot be read.
    void open(host::Files& files, const QString& path);
    // The next value; raises "bad file number" when not open, "input past end of file"
    // when no value is left.
    QString readValue();
    void close();

    // The same reading over bytes already in memory.
    void openBytes(QByteArray content);

private:
    QByteArray m_content;
    qsizetype m_pos = 0;
    bool m_open = false;
};

} // namespace settings_file
