#include "core/NameCharacters.h"

namespace name_characters {

qsizetype previousBoundary(QStringView text, qsizetype end) {
    if (end <= 0)
        return 0;
    if (end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate())
        return end - 2;
    return end - 1;
}

qsizetype count(QStringView text) {
    qsizetype characters = 0;
    for (qsizetype end = text.size(); end > 0; end = previousBoundary(text, end))
        ++characters;
    return characters;
}

std::optional<QString> withoutThreeCharacterExtension(const QString& name) {
    qsizetype pos = name.size();
    for (int counted = 0; counted < 4; ++counted) {
        if (pos == 0)
            return std::nullopt;
        pos = previousBoundary(name, pos);
    }
    if (name.at(pos) != QLatin1Char('.'))
        return std::nullopt;
    return name.left(pos);
}

} // namespace name_characters
