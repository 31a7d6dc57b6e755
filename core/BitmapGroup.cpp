#include "core/BitmapGroup.h"

#include "core/NameCharacters.h"

namespace bitmap_group {

QString withoutExtension(const QString& name) {
    return name_characters::withoutThreeCharacterExtension(name).value_or(name);
}

} // namespace bitmap_group
