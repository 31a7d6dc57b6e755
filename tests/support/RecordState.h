#pragma once

#include "host/posix/AppendRecord.h"
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <optional>

// What the record of the appends at `record` holds: the note of an append under way, the
// note written ahead of the next append (and the length of the file it was written for), or
// neither.
struct RecordState {
    bool underWay = false;
    std::optional<std::int64_t> aheadAt;
};

inline RecordState recordStateOf(const QString& record) {
    const QByteArray bytes = TempDir::exists(record) ? TempDir::readAll(record) : QByteArray();
    if (!bytes.startsWith("CPTXAPN3") || bytes.size() < 56)
        return {};
    const auto at = [&](int offset) {
        return qFromLittleEndian<std::int64_t>(bytes.constData() + offset);
    };
    if (at(48) != host::AppendRecord::Note::kNotBegun)
        return {true, std::nullopt};
    return {false, at(40)};
}
