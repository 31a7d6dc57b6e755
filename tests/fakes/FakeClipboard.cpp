#include "tests/fakes/FakeClipboard.h"

namespace host {

void FakeClipboard::enter(const QString& op) {
    log << op;
    if (failing.count(op))
        throw HostError(ErrorNumber::ClipboardUnavailable);
}

bool FakeClipboard::hasFormat(ClipFormat format) {
    enter(QStringLiteral("has %1").arg(static_cast<int>(format)));
    return format == ClipFormat::Text ? m_text.has_value() : m_picture.has_value();
}

QByteArray FakeClipboard::text() {
    enter(QStringLiteral("text"));
    if (!m_text)
        throw HostError(ErrorNumber::ClipboardUnavailable);
    return *m_text;
}

QImage FakeClipboard::picture() {
    enter(QStringLiteral("picture"));
    if (!m_picture)
        throw HostError(ErrorNumber::ClipboardUnavailable);
    return *m_picture;
}

void FakeClipboard::clear() {
    enter(QStringLiteral("clear"));
    m_text.reset();
    m_picture.reset();
}

} // namespace host
