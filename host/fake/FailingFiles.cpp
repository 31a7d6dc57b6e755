#include "host/fake/FailingFiles.h"

namespace host {

void FailingFiles::enter(const QString& op, const QString& path) {
    log << op + QLatin1Char(' ') + path;
    if (before)
        before(op, path);
    const auto it = failures.find({op, path});
    if (it != failures.end())
        throw HostError(it->second);
}

QByteArray FailingFiles::read(const QString& path, std::int64_t maxBytes) {
    enter(QStringLiteral("read"), path);
    return m_real.read(path, maxBytes);
}

void FailingFiles::replace(const QString& path, const QByteArray& content) {
    enter(QStringLiteral("replace"), path);
    m_real.replace(path, content);
}

void FailingFiles::append(const QString& path, const QByteArray& bytes) {
    enter(QStringLiteral("append"), path);
    m_real.append(path, bytes);
}

std::unique_ptr<Appending> FailingFiles::startAppend(const QString& path, std::int64_t expected) {
    enter(QStringLiteral("append"), path);
    return m_real.startAppend(path, expected);
}

void FailingFiles::guardAppends(const QString& folder) {
    enter(QStringLiteral("guard"), folder);
    m_real.guardAppends(folder);
}

void FailingFiles::remove(const QString& path) {
    enter(QStringLiteral("remove"), path);
    m_real.remove(path);
}

std::int64_t FailingFiles::size(const QString& path) {
    enter(QStringLiteral("size"), path);
    return m_real.size(path);
}

} // namespace host
