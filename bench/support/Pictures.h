#pragma once

#include <QImage>

namespace bench {

// The pictures the bitmap measures copy. Both are made the same for the same size, so that
// runs can be compared.
//
// Noise: gradients with noise of +-64 on every channel of every pixel, so that its PNG is
// not trivially small (a photograph's worst case).
QImage noisePicture(int width, int height);
// Screenshot-like: a flat desktop with windows on it, each a flat title bar and a white
// body holding lines of small dark glyphs, with flat buttons and panels: large areas of
// one colour beside text-like detail, as a screen capture is.
QImage screenshotPicture(int width, int height);

} // namespace bench
