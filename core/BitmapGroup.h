#pragma once

#include <QString>

// The numbered group of bitmap files: a base name (folder and stem), a number from 1 to 99
// and ".BMP". The one place that spells a member's name, counts the numbers and knows
// which extension a chosen name ends in.
namespace bitmap_group {

inline constexpr int kFirstNumber = 1;
inline constexpr int kLastNumber = 99;

// The file of the group with that number, given as decimal text (the bitmap counter) or
// as a number.
inline QString fileName(const QString& base, const QString& number) {
    return base + number + QStringLiteral(".BMP");
}
inline QString fileName(const QString& base, int number) {
    return fileName(base, QString::number(number));
}

// The counter is the number of the last saved bitmap, held as decimal text: empty counts
// as 0, and the number after 99 is 1 again.
inline QString nextCounter(const QString& counter) {
    const int n = counter.toInt() + 1;
    return QString::number(n > kLastNumber ? kFirstNumber : n);
}

// A chosen name less its extension: when the fourth character from the end (in whole
// characters) is a dot, the name less that dot and the three characters after it;
// otherwise the whole name. A number in front of the extension stays ("screen12.BMP"
// gives "screen12"). The naming command and the group deletion both use this.
QString withoutExtension(const QString& name);

} // namespace bitmap_group
