#pragma once

#include <QString>

// The number of the last saved bitmap, held as decimal text: empty counts as 0, and the
// number after 99 is 1 again.
namespace bitmap_counter {

inline QString next(const QString& counter) {
    const int n = counter.toInt() + 1;
    return QString::number(n >= 100 ? 1 : n);
}

} // namespace bitmap_counter
