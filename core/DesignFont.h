#pragma once

#include <QFont>
#include <QString>

// A face of a window design at its size, with faces of the same shape to fall back on
// where the design's own face is not installed: "Times New Roman" falls back on serif
// faces, every other face on sans-serif ones.
QFont designFont(const QString& face, double points, bool bold);
