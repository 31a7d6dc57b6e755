#include "tests/fakes/FailingFiles.h"

namespace host {
namespace {

// Passes on the first half of the first piece, then fails.
class CutShortSink final : public ContentSink {
public:
    CutShortSink(ContentSink& real, ErrorNumber number) : m_real(real), m_number(number) {}
    void append(QByteArrayView bytes) override {
        m_real.append(bytes.first(bytes.size() > 1 ? bytes.size() / 2 : bytes.size()));
        throw HostError(m_number);
    }

private:
    ContentSink& m_real;
    ErrorNumber m_number;
};

} // namespace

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

void FailingFiles::replaceWith(const QString& path, const ContentWriter& write,
                               NewFileAccess access) {
    enter(QStringLiteral("replace"), path);
    const auto midway = failures.find({QStringLiteral("write"), path});
    if (midway == failures.end()) {
        m_real.replaceWith(path, write, access);
        return;
    }
    const ErrorNumber number = midway->second;
    m_real.replaceWith(
        path,
        [&](ContentSink& real) {
            CutShortSink cut(real, number);
            write(cut);
        },
        access);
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
