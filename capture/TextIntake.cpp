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
    // Room for the whole line (CR LF included) where the text is held to its end, and for
    // the part held before it goes on to the file where it differs.
    const qsizetype room = m_differs ? std::min(atLeast, RememberedText::kExactUpTo) : atLeast;
    if (m_length == 0 && !m_appending && room > m_held.capacity())
        m_held.reserve(room + 2);
}

void TextIntake::receive(const char* data, qsizetype size) {
    if (!m_differs)
        noteDifference(data, size);
    m_hash.add(data, size);
    m_length += size;
    // A text not kept whole is told apart at its first block that differs.
    if (!m_differs && !m_remembered.exact()) {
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
        keepWhileShort(data, size);
        return;
    }
    if (m_failure)
        return;
    m_held.append(data, size);
    if (m_differs && m_held.size() >= kStreamFrom)
        startStreaming();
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
        m_appending = m_startAppend(-1);
        m_appending->write(m_held.constData(), m_held.size());
    } catch (const host::HostError& error) {
        m_failure = error;
        m_appending.reset();
    }
    if (m_length > RememberedText::kExactUpTo)
        m_held = QByteArray();
}

void TextIntake::keepWhileShort(const char* data, qsizetype size) {
    if (m_length <= RememberedText::kExactUpTo)
        m_held.append(data, size);
    else if (!m_held.isNull())
        m_held = QByteArray(); // too long to be remembered whole
}

bool TextIntake::sameAsRemembered() const {
    if (m_differs || m_length != m_remembered.length())
        return false;
    // Not differing by now, a text kept whole matched byte for byte; a longer one matched
    // block by block, and its whole hash tells the rest.
    return m_remembered.exact() ||
           (m_hash.value() == m_remembered.hash() && m_hash.allBlocks() == m_remembered.blocks());
}

void TextIntake::finish() {
    if (m_failure)
        throw *m_failure;
    if (m_appending) {
        m_appending->write("\r\n", 2);
        m_appending->finish();
        m_appending.reset();
        return;
    }
    // The line is the text itself with CR LF added in the room kept for them, and the text
    // is what is left when they are cut off again.
    m_held.append("\r\n", 2);
    try {
        const std::unique_ptr<host::Appending> appending = m_startAppend(m_held.size());
        appending->write(m_held.constData(), m_held.size());
        appending->finish();
    } catch (...) {
        m_held.chop(2);
        throw;
    }
    m_held.chop(2);
}

void TextIntake::rememberIn(RememberedText& remembered) {
    remembered.remember(m_length, m_hash, std::move(m_held));
    m_held = QByteArray();
}
