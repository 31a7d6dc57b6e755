#pragma once

#include "host/Files.h"

namespace host {

// Files on a POSIX file system, with the error numbers taken from errno.
class PosixFiles final : public Files {
public:
    QByteArray read(const QString& path, std::int64_t maxBytes) override;
    void replace(const QString& path, const QByteArray& content) override;
    void append(const QString& path, const QByteArray& bytes) override;
    void remove(const QString& path) override;
    std::int64_t size(const QString& path) override;
};

} // namespace host
