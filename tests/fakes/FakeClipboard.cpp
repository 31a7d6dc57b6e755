#include "tests/fakes/FakeClipboard.h"

namespace host {

FakeClipboard::Copy& FakeClipboard::open() {
    m_left = false;
    if (m_copies.empty() || m_copies.back().taken)
        m_copies.emplace_back();
    return m_copies.back();
}

void FakeClipboard::enter(const QString& op) {
    log << op;
    if (failing.count(op))
        throw HostError(ErrorNumber::ClipboardUnavailable);
}

bool FakeClipboard::hasFormat(ClipFormat format) {
    enter(QStringLiteral("has %1").arg(static_cast<int>(format)));
    if (m_copies.empty())
        return false;
    const Copy& copy = m_copies.front();
    return format == ClipFormat::Text ? copy.text.has_value() : copy.picture.has_value();
}

QByteArray FakeClipboard::text() {
    enter(QStringLiteral("text"));
    if (m_copies.empty() || !m_copies.front().text)
        throw HostError(ErrorNumber::ClipboardUnavailable);
    return *m_copies.front().text;
}

QImage FakeClipboard::picture() {
    enter(QStringLiteral("picture"));
    if (m_copies.empty() || !m_copies.front().picture)
        throw HostError(ErrorNumber::ClipboardUnavailable);
    return *m_copies.front().picture;
}

void FakeClipboard::beginRound() {
    if (!m_copies.empty())
        m_copies.front().taken = true;
}

void FakeClipboard::endRound(bool left) {
    if (!m_copies.empty()) {
        m_copies.pop_front();
        // Only the newest copy is on the clipboard still; older ones were replaced.
        m_left = left && m_copies.empty();
    }
}

void FakeClipboard::clear() {
    endRound(false);
    enter(QStringLiteral("clear"));
}

void FakeClipboard::release() {
    endRound(true);
    enter(QStringLiteral("release"));
}

} // namespace host
