#include "app/shared/BitmapGroup.h"

#include "app/shared/NameCharacters.h"

namespace bitmap_group {

QString withoutExtension(const QString& name) {
    return name_characters::withoutThreeCharacterExtension(name).value_or(name);
}

} // namespace bitmap_group
