#pragma once

#include <QImage>
#include <QString>

namespace host {

// Pictures saved as standard Windows bitmap (.BMP) files.
class PictureFiles {
public:
    virtual ~PictureFiles() = default;
    // Writes the picture to path, replacing any file of that name in one step: a save
    // that fails leaves the old file as it was. Raises the host's error (path not found,
    // permission denied, disk full, ...).
    virtual void saveBitmap(const QImage& picture, const QString& path) = 0;
};

} // namespace host
