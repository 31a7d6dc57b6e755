#include "host/x11/Latin1Text.h"

namespace host {

QByteArray latin1ToUtf8(const QByteArray& latin1) {
    qsizetype high = 0;
    for (const char c : latin1)
        high += static_cast<unsigned char>(c) >= 0x80;
    if (high == 0)
        return latin1;
    QByteArray utf8;
    utf8.reserve(latin1.size() + high);
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8.append(c);
        } else {
            utf8.append(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.append(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

} // namespace host
