#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

namespace host {

// The picture formats a clipboard owner may offer, in order of preference, by their target
// names; only those Qt has a reader for are listed.
struct PictureKind {
    const char* target;
    const char* format; // the name Qt's reader knows it by
};
const std::vector<PictureKind>& readablePictureKinds();

// Decodes a picture as its owner offered it; one with transparency comes composited on white,
// as a viewer shows it. A null image when the bytes are no picture, are cut short, or claim a
// size whose pixels would take more memory than a picture may (checked on the header before
// any pixel is allocated, so that a decompression bomb is refused, not obeyed), or when memory
// runs out. Safe on any thread.
QImage decodePicture(const QByteArray& bytes, const char* format);

} // namespace host
