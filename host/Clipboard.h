#pragma once

#include <QByteArray>
#include <QImage>

namespace host {

// Standard clipboard format numbers; no other format is ever read.
enum class ClipFormat : int { Text = 1, Bitmap = 2 };

// The system clipboard. Every call may raise a HostError (the clipboard is busy, its
// owner does not answer in time, the data is refused as too large or undecodable).
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Whether the clipboard offers the format now.
    virtual bool hasFormat(ClipFormat format) = 0;
    // The clipboard's text as the bytes its owner delivers, unchanged.
    virtual QByteArray text() = 0;
    // The clipboard's picture, decoded.
    virtual QImage picture() = 0;
    // Empty the clipboard (all formats) of what the last look found; a copy made since then
    // has not been read and stays for the next look.
    virtual void clear() = 0;
};

} // namespace host
