#pragma once

// The main window on the real X11 clipboard (tests/support/MainWindowOnX11.h) and copies
// made like another program's.
#include "tests/kit/Xclip.h"
#include "tests/reliability/Reliability.h"
#include "tests/support/MainWindowOnX11.h"

namespace reliability {

// Copies like another program; whether the program took it off the clipboard in time.
inline bool copied(const QByteArray& data, const QString& target = {}, int timeoutMs = 15000) {
    XclipCopy xclip(data, target);
    return xclip.waitReleased(timeoutMs);
}
inline bool copiedPicture(const QImage& image, int timeoutMs = 15000) {
    return copied(encoded(image), QStringLiteral("image/png"), timeoutMs);
}

using ::MainWindowOnX11;

} // namespace reliability
