#include "host/PathBytes.h"

#include <QStringDecoder>

namespace host {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isEscape(char16_t c) {
    return c >= 0xDC80 && c <= 0xDCFF;
}

// Whether the code unit at `i` is a lone escape, not the second half of a surrogate pair
// (U+1F480 and its neighbours end in the same code units).
bool escapeAt(const QString& text, qsizetype i) {
    return isEscape(text[i].unicode()) && (i == 0 || !text[i - 1].isHighSurrogate());
}

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at `at` (1 to 4), or 0 when the byte there starts
// none: a stray continuation byte, an overlong form, a surrogate, a code point past
// U+10FFFF or a sequence cut short.
qsizetype sequenceLength(QByteArrayView bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) {
        return static_cast<unsigned char>(bytes[at + i]);
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    qsizetype length;
    unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong below
        else if (lead == 0xED)
            high = 0x9F; // surrogates above
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i)
        if (!isContinuation(byte(i)))
            return 0;
    return length;
}

} // namespace

QString pathFromBytes(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Valid stretches go to Qt's decoder whole; only the bytes between them are escaped.
        const qsizetype start = at;
        qsizetype length;
        while (at < bytes.size() && (length = sequenceLength(bytes, at)) > 0)
            at += length;
        if (at > start) {
            // A byte order mark is part of the name like any other character.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            text += utf8.decode(bytes.sliced(start, at - start));
        }
        if (at < bytes.size()) {
            text += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[at])));
            ++at;
        }
    }
    return text;
}

QByteArray pathToBytes(const QString& path) {
    qsizetype start = 0;
    QByteArray bytes;
    bytes.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!escapeAt(path, i))
            continue;
        bytes += QStringView(path).sliced(start, i - start).toUtf8();
        bytes += char(path[i].unicode() - kEscapeBase);
        start = i + 1;
    }
    bytes += QStringView(path).sliced(start).toUtf8();
    return bytes;
}

QString displayedPath(const QString& path) {
    QString shown = path;
    for (qsizetype i = 0; i < path.size(); ++i)
        if (escapeAt(path, i))
            shown[i] = QChar::ReplacementCharacter;
    return shown;
}

} // namespace host
