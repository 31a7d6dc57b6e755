#pragma once

#include <QString>

// The rules a bitmap base name is checked against: a stem of at most six characters
// after the last folder separator, not ending in a digit. Characters are whole characters,
// as the delete commands count them.
namespace bitmap_name {

enum class Verdict { Passed, EndsInDigit, TooLong };

struct Checked {
    QString candidate; // the name less its extension (bitmap_group::withoutExtension)
    Verdict verdict = Verdict::Passed;
};

// Takes off the extension, then applies the digit rule and the length rule.
Checked check(const QString& name);

} // namespace bitmap_name
