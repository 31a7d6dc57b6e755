#pragma once

// The texts and pictures a soak copies, made from one seed, and the file the program
// must write for them.
#include "tests/reliability/Reliability.h"

#include <QByteArray>
#include <QImage>

#include <array>
#include <optional>
#include <random>

namespace reliability {

class SoakInput {
public:
    enum class Kind { Ascii, Utf8, InvalidUtf8, Nul, LineBreaks, Binary, Empty, Repeat };
    static const char* name(Kind kind) {
        static constexpr std::array<const char*, 8> names = {
            "ascii",       "utf-8",  "invalid utf-8", "nul bytes",
            "line breaks", "binary", "empty",         "repeat"};
        return names[static_cast<size_t>(kind)];
    }

    explicit SoakInput(std::uint64_t seed) : m_random(seed) {}

    std::mt19937_64& random() { return m_random; }

    // The next text; `kind` says what it is made of. Repeat gives the text copied last.
    QByteArray text(Kind& kind) {
        kind = static_cast<Kind>(pick(8));
        QByteArray text;
        switch (kind) {
        case Kind::Repeat:
            return m_last;
        case Kind::Empty:
            break;
        case Kind::Ascii:
            for (qsizetype n = length(); text.size() < n;)
                text += static_cast<char>(0x20 + pick(0x5f));
            break;
        case Kind::Utf8:
            for (qsizetype n = length(); text.size() < n;)
                text += utf8(pick(4));
            break;
        case Kind::InvalidUtf8:
            for (qsizetype n = length(); text.size() < n;) {
                static const QByteArray broken[] = {
                    "\x80",     "\xbf",         "\xc3", "\xe2\x82", "\xf0\x9f\x93",
                    "\xc0\xaf", "\xed\xa0\x80", "\xff", "\xfe",     "\xf8\x88\x80\x80\x80"};
                text += pick(3) == 0 ? broken[pick(10)] : utf8(pick(4));
            }
            break;
        case Kind::Nul:
            for (qsizetype n = std::max<qsizetype>(1, length()); text.size() < n;)
                text += pick(4) == 0 ? '\0' : static_cast<char>(0x20 + pick(0x5f));
            break;
        case Kind::LineBreaks:
            for (qsizetype n = length(); text.size() < n;) {
                static const QByteArray breaks[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
                text += pick(5) == 0 ? breaks[pick(4)] : QByteArray(1, char('a' + pick(26)));
            }
            if (pick(2) == 0)
                text += "\r\n";
            break;
        case Kind::Binary:
            for (qsizetype n = length(); text.size() < n;)
                text += static_cast<char>(pick(256));
            break;
        }
        m_last = text;
        return text;
    }

    // A picture of random size, mostly small, now and then as large as a screen.
    QImage picture() {
        const int roll = pick(100);
        const int side = roll < 80 ? 300 : roll < 97 ? 1000 : 2000;
        return noise(m_random, 1 + pick(side), 1 + pick(side * 3 / 5));
    }

private:
    int pick(int n) { return static_cast<int>(m_random() % static_cast<std::uint64_t>(n)); }

    // Mostly short, sometimes a page, now and then large enough to be sent in pieces.
    qsizetype length() {
        const int roll = pick(100);
        if (roll < 70)
            return pick(65);
        if (roll < 96)
            return 65 + pick(4032);
        return 4097 + pick(300000);
    }

    // One code point of 1 to 4 bytes in UTF-8.
    QByteArray utf8(int extraBytes) {
        char32_t c;
        switch (extraBytes) {
        case 0:
            c = 0x20 + pick(0x5f);
            break;
        case 1:
            c = 0x80 + pick(0x800 - 0x80);
            break;
        case 2:
            do {
                c = 0x800 + pick(0x10000 - 0x800);
            } while (c >= 0xd800 && c <= 0xdfff);
            break;
        default:
            c = 0x10000 + pick(0x110000 - 0x10000);
            break;
        }
        return QString::fromUcs4(&c, 1).toUtf8();
    }

    std::mt19937_64 m_random;
    QByteArray m_last;
};

// What the text capture file must hold: each text that differs from the one remembered,
// followed by CR LF. A picture does not change the remembered text.
class ExpectedTextFile {
public:
    // Whether the program must write this text.
    bool take(const QByteArray& text) {
        if (text == m_remembered)
            return false;
        m_remembered = text;
        m_size += text.size() + 2;
        return true;
    }
    qint64 size() const { return m_size; }

private:
    // Nothing is remembered at the start.
    std::optional<QByteArray> m_remembered;
    qint64 m_size = 0;
};

// The bytes of a file from `offset` on, up to `count` of them.
inline QByteArray readAt(const QString& path, qint64 offset, qint64 count) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    return f.read(count);
}

inline qint64 fileSize(const QString& path) {
    QFile f(path);
    return f.exists() ? f.size() : -1;
}

} // namespace reliability
