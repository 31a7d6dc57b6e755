#include "capture/TextIntake.h"

#include <algorithm>
#include <cstring>

TextIntake::TextIntake(const RememberedText& remembered, StartAppend startAppend)
    : m_remembered(remembered), m_startAppend(std::move(startAppend)) {}

void TextIntake::expect(qsizetype atLeast) {
    // An owner announces at least what it sends: more than the remembered text's length is
    // another text.
    if (atLeast > m_remembered.length())
        m_differs = true;
    // Room for the whole text where it is held to its end, and for the part held before it
    // goes on to the file where it differs.
    const qsizetype room = m_differs ? std::min(atLeast, RememberedText::kExactUpTo) : atLeast;
    if (m_length == 0 && !m_appending && room > m_held.capacity())
        m_held.reserve(room);
}

void TextIntake::expectExactly(qsizetype size) {
    m_exactLength = size;
    expect(size);
}

void TextIntake::receive(const char* data, qsizetype size) {
    take(data, size, nullptr);
}

void TextIntake::receivePiece(const QByteArray& piece) {
    take(piece.constData(), piece.size(), &piece);
}

void TextIntake::take(const char* data, qsizetype size, const QByteArray* piece) {
    if (!m_differs)
        noteDifference(data, size);
    m_length += size;
    // A text not kept whole is told apart at its first block that differs.
    if (!m_differs && !m_remembered.exact()) {
        hashThrough(data, size);
        const std::vector<std::uint64_t>& blocks = m_hash.blocks();
        for (; m_blocksCompared < blocks.size(); ++m_blocksCompared)
            if (m_blocksCompared >= m_remembered.blocks().size() ||
                blocks[m_blocksCompared] != m_remembered.blocks()[m_blocksCompared]) {
                m_differs = true;
                break;
            }
    }
    if (m_appending) {
        try {
            m_appending->write(data, size);
        } catch (const host::HostError& error) {
            // Taken back already; the rest is only counted, and the failure told at the end.
            m_failure = error;
            m_appending.reset();
        }
        keepWhileShort(data, size, piece);
        return;
    }
    if (m_failure) {
        hashThrough(data, size);
        return;
    }
    hold(data, size, piece);
    // Held so far: all of it.
    if (m_differs && m_length >= kStreamFrom)
        startStreaming();
}

void TextIntake::hashThrough(const char* data, qsizetype size) {
    const qsizetype pieceFrom = m_length - size;
    if (m_hashed < pieceFrom) {
        m_hash.add(m_held.constData() + m_hashed, pieceFrom - m_hashed);
        m_hashed = pieceFrom;
    }
    if (m_hashed < m_length) {
        m_hash.add(data + (m_hashed - pieceFrom), m_length - m_hashed);
        m_hashed = m_length;
    }
}

void TextIntake::hashHeld() {
    if (m_hashed < m_held.size()) {
        m_hash.add(m_held.constData() + m_hashed, m_held.size() - m_hashed);
        m_hashed = m_held.size();
    }
}

void TextIntake::hold(const char* data, qsizetype size, const QByteArray* piece) {
    // A large first piece is held as it came: copying a mebibyte into fresh memory costs more
    // than writing it to the file. A piece after it is added to a block of its own.
    if (piece && size >= kStreamFrom && m_held.isEmpty())
        m_held = *piece;
    else
        m_held.append(data, size);
}

void TextIntake::noteDifference(const char* data, qsizetype size) {
    if (m_length + size > m_remembered.length()) {
        m_differs = true;
        return;
    }
    // The beginning of a text kept whole can be compared as it arrives; a longer one block by
    // block, by their hashes.
    if (m_remembered.exact() &&
        std::memcmp(m_remembered.bytes().constData() + m_length, data, size_t(size)) != 0)
        m_differs = true;
}

void TextIntake::startStreaming() {
    try {
        // Of a text that is all there, the line's length is known at its start: the append's
        // note need not be settled (and flushed again) at its end.
        m_appending = m_startAppend(m_exactLength >= 0 ? m_exactLength + 2 : -1);
        m_appending->write(m_held.constData(), m_held.size());
    } catch (const host::HostError& error) {
        m_failure = error;
        m_appending.reset();
    }
    if (m_length > RememberedText::kExactUpTo) {
        hashHeld();
        m_held = QByteArray();
    }
}

void TextIntake::keepWhileShort(const char* data, qsizetype size, const QByteArray* piece) {
    if (m_length <= RememberedText::kExactUpTo) {
        hold(data, size, piece);
        return;
    }
    // Too long to be remembered whole: hashed now, as nothing of it is kept.
    hashThrough(data, size);
    m_held = QByteArray();
}

bool TextIntake::sameAsRemembered() const {
    if (m_differs || m_length != m_remembered.length())
        return false;
    // Not differing by now, a text kept whole matched byte for byte; a longer one matched
    // block by block, and its whole hash tells the rest.
    return m_remembered.exact() ||
           (m_hash.value() == m_remembered.hash() && m_hash.allBlocks() == m_remembered.blocks());
}

TextHash::Value TextIntake::hash() {
    hashHeld();
    return m_hash.value();
}

void TextIntake::finish() {
    if (m_failure)
        throw *m_failure;
    std::unique_ptr<host::Appending> appending = std::move(m_appending);
    if (!appending) {
        appending = m_startAppend(m_held.size() + 2);
        appending->write(m_held.constData(), m_held.size());
    }
    appending->write("\r\n", 2);
    // What is held is hashed while the disk takes the line.
    appending->sendOn();
    hashHeld();
    appending->finish();
}

void TextIntake::rememberIn(RememberedText& remembered) {
    hashHeld();
    remembered.remember(m_length, m_hash, std::move(m_held));
    m_held = QByteArray();
}
