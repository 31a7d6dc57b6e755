#pragma once

#include "capture/TextHash.h"

#include <QByteArray>

// The last text taken from the clipboard; none at the start. (The window design's holder starts
// with its own name, "Text1", in it: a first copy of exactly that text would be taken for a
// repeat and lost.) A text up to a mebibyte is kept as its bytes; a longer one only as its length
// and hashes (of the whole and of each mebibyte block), so that a capture of many megabytes
// leaves nothing of that size behind.
class RememberedText {
public:
    static constexpr qsizetype kExactUpTo = qsizetype(1) << 20;

    // A text known by its length and hashes; `bytes` are its bytes when it is short enough to
    // be kept whole.
    void remember(qsizetype length, const TextHash& hash, QByteArray bytes) {
        m_length = length;
        const bool whole = length <= kExactUpTo;
        m_bytes = whole ? std::move(bytes) : QByteArray();
        m_hash = whole ? TextHash::Value{} : hash.value();
        m_blocks = whole ? std::vector<std::uint64_t>{} : hash.allBlocks();
    }

    // Its length; -1 before any text was taken.
    qsizetype length() const { return m_length; }
    // Whether the text is kept as its bytes, and those bytes.
    bool exact() const { return m_length <= kExactUpTo; }
    const QByteArray& bytes() const { return m_bytes; }
    const TextHash::Value& hash() const { return m_hash; }
    // The hash of each block of a text not kept whole.
    const std::vector<std::uint64_t>& blocks() const { return m_blocks; }

private:
    qsizetype m_length = -1;
    QByteArray m_bytes;
    TextHash::Value m_hash{};
    std::vector<std::uint64_t> m_blocks;
};
