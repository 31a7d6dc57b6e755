#include "core/SettingsFile.h"

#include "host/Files.h"
#include "host/HostError.h"
#include "host/PathBytes.h"

namespace settings_file {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Deliberately only where needed: a value is quoted when it would not read back unchanged
// otherwise (a leading blank, a comma, a quote, a line end), so that the plain two-line file
// users have always seen, and may have edited by hand, stays exactly as it was.
bool needsQuotes(const QByteArray& value) {
    if (!value.isEmpty() && isBlank(value.front()))
        return true;
    for (char c : value)
        if (c == ',' || c == '"' || isLineEnd(c))
            return true;
    return false;
}

} // namespace

QByteArray format(const QStringList& values) {
    QByteArray out;
    for (const QString& value : values) {
        const QByteArray bytes = host::pathToBytes(value);
        if (needsQuotes(bytes)) {
            QByteArray quoted = bytes;
            quoted.replace('"', "\"\"");
            out += '"' + quoted + '"';
        } else {
            out += bytes;
        }
        out += "\r\n";
    }
    return out;
}

void Reader::open(host::Files& files, const QString& path) {
    openBytes(files.read(path, kMaxBytes));
}

void Reader::openBytes(QByteArray content) {
    m_content = std::move(content);
    m_pos = 0;
    m_open = true;
}

void Reader::close() {
    m_open = false;
    m_content.clear();
    m_pos = 0;
}

QString Reader::readValue() {
    using host::ErrorNumber;
    using host::HostError;
    if (!m_open)
        throw HostError(ErrorNumber::BadFileNumber);

    const qsizetype size = m_content.size();
    const char* data = m_content.constData();
    qsizetype pos = m_pos;
    while (pos < size && isBlank(data[pos]))
        ++pos;
    if (pos >= size)
        throw HostError(ErrorNumber::PastEndOfFile);

    QByteArray value;
    if (data[pos] == '"') {
        // Quoted: up to the next quote that is not doubled; an unmatched quote runs to the
        // end of the file.
        ++pos;
        for (;;) {
            const qsizetype quote = m_content.indexOf('"', pos);
            if (quote < 0) {
                value += m_content.mid(pos);
                pos = size;
                break;
            }
            value += m_content.mid(pos, quote - pos);
            pos = quote + 1;
            if (pos < size && data[pos] == '"') {
                value += '"';
                ++pos;
                continue;
            }
            break;
        }
        // Whatever follows the closing quote on its line, up to a comma, is not part of it.
        while (pos < size && data[pos] != ',' && !isLineEnd(data[pos]))
            ++pos;
    } else {
        const qsizetype start = pos;
        while (pos < size && data[pos] != ',' && !isLineEnd(data[pos]))
            ++pos;
        value = m_content.mid(start, pos - start);
    }

    // The delimiter goes with the value: a comma, or one line end (CR LF, LF or CR).
    if (pos < size) {
        if (data[pos] == ',' || data[pos] == '\n')
            ++pos;
        else if (data[pos] == '\r')
            pos += (pos + 1 < size && data[pos + 1] == '\n') ? 2 : 1;
    }
    m_pos = pos;
    return host::pathFromBytes(value);
}

} // namespace settings_file
