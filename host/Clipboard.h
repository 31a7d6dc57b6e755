#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>

namespace host {

// Standard clipboard format numbers; no other format is ever read.
enum class ClipFormat : int { Text = 1, Bitmap = 2 };

// Takes a text as it arrives, piece by piece and in order.
class TextReceiver {
public:
    virtual ~TextReceiver() = default;
    // Before the first piece: the number of bytes the owner announced, which the text may
    // exceed (0 when it did not say).
    virtual void expect(qsizetype atLeast) { (void)atLeast; }
    virtual void receive(const char* data, qsizetype size) = 0;
};

// The system clipboard. Every call may raise a HostError (the clipboard is busy, its
// owner does not answer in time, the data is refused as too large or undecodable).
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Whether the clipboard offers the format now.
    virtual bool hasFormat(ClipFormat format) = 0;
    // The clipboard's text as the bytes its owner delivers, unchanged.
    virtual QByteArray text() = 0;
    // The clipboard's text handed to `receiver` as it arrives, or false (and nothing handed
    // over) when its owner is known to offer again the very text this clipboard delivered
    // last: a partner that took the clipboard back the moment it was emptied, announcing a
    // text of the same length. Such a text is not moved a second time. A failure may come
    // after part of the text has been handed over.
    virtual bool freshText(TextReceiver& receiver) {
        const QByteArray bytes = text();
        receiver.expect(bytes.size());
        receiver.receive(bytes.constData(), bytes.size());
        return true;
    }
    // The clipboard's picture, decoded.
    virtual QImage picture() = 0;
    // Starts a round of looks and reads that the next clear ends: until then the calls answer
    // for the owner the round's first look finds, and a newer one (also one in place of nobody)
    // offers nothing, to be read whole in the next round.
    virtual void beginRound() {}
    // Empty the clipboard (all formats) of what the first look since the last clear (or in the
    // round) found; a copy made since then has not been read and stays for the next look.
    virtual void clear() = 0;

    // Following the owner. A clipboard that follows its owner knows, without asking anybody,
    // whether the clipboard is owned, and tells whenever a new owner has taken it: from the
    // event loop, never from inside one of its own calls. One that cannot follow its owner
    // counts as always owned and never tells.
    virtual bool followsOwner() const { return false; }
    virtual bool owned() { return true; }
    virtual void onNewOwner(std::function<void()> notice) { (void)notice; }
    // Whether the owner took the clipboard back the moment our last clear dismissed it, as a
    // clipboard keeper does that puts its last entry back whenever the clipboard is emptied.
    virtual bool ownerRetook() { return false; }
};

} // namespace host
