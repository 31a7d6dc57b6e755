#include "core/DesignFont.h"

#include <QStringList>

QFont designFont(const QString& face, double points, bool bold) {
    const bool serif = face == QLatin1String("Times New Roman");
    QStringList families{face};
    if (serif)
        families << QStringLiteral("Liberation Serif") << QStringLiteral("Nimbus Roman")
                 << QStringLiteral("Tinos") << QStringLiteral("DejaVu Serif");
    else
        families << QStringLiteral("DejaVu Sans") << QStringLiteral("Liberation Sans")
                 << QStringLiteral("Nimbus Sans");
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(serif ? QFont::Serif : QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}
