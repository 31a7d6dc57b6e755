#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// File names as the user reads them: counted in whole characters, so that a character
// outside the basic plane (an emoji, a musical symbol) is one character, not two.
namespace name_characters {

// How many characters the text has. A lone surrogate counts as one.
qsizetype count(QStringView text);

// Where the character that ends at `end` (a position in code units) begins.
qsizetype previousBoundary(QStringView text, qsizetype end);

// The name without its three-character extension: when the fourth character from the end
// is a dot, the name less that dot and the three characters after it; otherwise nothing.
std::optional<QString> withoutThreeCharacterExtension(const QString& name);

} // namespace name_characters
