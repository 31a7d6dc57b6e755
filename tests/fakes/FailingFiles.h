#pragma once

#include "host/Files.h"
#include "host/HostError.h"

#include <QStringList>

#include <functional>
#include <map>
#include <utility>

namespace host {

// Real files with failures injected: an operation ("read", "replace", "append",
// "remove", "size", "guard") on a path listed in `failures` raises that error instead of running.
// "write" fails a replace midway instead: the real file gets the first part of the content,
// then the error is raised as a full disk would raise it. Every operation is logged as
// "op path".
class FailingFiles final : public Files {
public:
    explicit FailingFiles(Files& real) : m_real(real) {}

    std::map<std::pair<QString, QString>, ErrorNumber> failures;
    void failOn(const QString& op, const QString& path, ErrorNumber number) {
        failures[{op, path}] = number;
    }
    QStringList log;
    // Runs before each operation (op, path), to look at or change things at that moment.
    std::function<void(const QString&, const QString&)> before;

    QByteArray read(const QString& path, std::int64_t maxBytes) override;
    void replaceWith(const QString& path, const ContentWriter& write,
                     NewFileAccess access = NewFileAccess::AsUsual) override;
    // Logged and failed as "append".
    std::unique_ptr<Appending> startAppend(const QString& path,
                                           std::int64_t expected = -1) override;
    void guardAppends(const QString& folder) override;
    void clearLeftoverOf(const QString& path) override { m_real.clearLeftoverOf(path); }
    void expectAppendsTo(const QString& path) override { m_real.expectAppendsTo(path); }
    std::optional<AppendGuardFinding> appendGuardFinding() const override {
        return m_real.appendGuardFinding();
    }
    void remove(const QString& path) override;
    std::int64_t size(const QString& path) override;

private:
    void enter(const QString& op, const QString& path);
    Files& m_real;
};

} // namespace host
