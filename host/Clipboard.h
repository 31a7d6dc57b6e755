#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>

namespace host {

// Standard clipboard format numbers; no other format is ever read.
enum class ClipFormat : int { Text = 1, Bitmap = 2 };

// Whether a copy was put on the clipboard by a program that had it before, soon after the
// program emptied the clipboard, nobody in between: what a clipboard keeper does that puts an
// entry back whenever the clipboard is emptied. After the program's own capture, or after the
// emptying at its start (the entry put back is then what was there before the start).
enum class PutBack { No, AfterCapture, AfterStart };

// Takes a text as it arrives, piece by piece and in order.
class TextReceiver {
public:
    virtual ~TextReceiver() = default;
    // Before the first piece: the number of bytes the owner announced, which the text may
    // exceed (0 when it did not say).
    virtual void expect(qsizetype atLeast) { (void)atLeast; }
    // Before the first piece, in place of expect: the text is all there, this long.
    virtual void expectExactly(qsizetype size) { expect(size); }
    virtual void receive(const char* data, qsizetype size) = 0;
    // A piece as it came, which the receiver may keep (share) rather than copy.
    virtual void receivePiece(const QByteArray& piece) { receive(piece.constData(), piece.size()); }
};

// The system clipboard, taken one copy at a time: a round of looks and reads answers for one
// copy (one owner's content), and ends with that copy either emptied from the clipboard
// (clear) or left there (release). Every call may raise a HostError (the clipboard is busy,
// the data is refused as too large or undecodable).
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Whether the clipboard offers the format now.
    virtual bool hasFormat(ClipFormat format) = 0;
    // The clipboard's text as the bytes its owner delivers, unchanged.
    virtual QByteArray text() = 0;
    // The clipboard's text handed to `receiver` as it arrives; false (and nothing handed over)
    // when there is no fresh text to take. A failure may come after part of the text has been
    // handed over.
    virtual bool freshText(TextReceiver& receiver) {
        const QByteArray bytes = text();
        receiver.expectExactly(bytes.size());
        receiver.receive(bytes.constData(), bytes.size());
        return true;
    }
    // The clipboard's picture, decoded.
    virtual QImage picture() = 0;
    // Starts a round: until it ends, the calls answer for one copy, the oldest one not yet
    // taken; copies made meanwhile wait for rounds of their own, in the order they came.
    virtual void beginRound() {}
    // Ends the round with its copy captured: the clipboard is emptied of that copy, unless a
    // newer one has taken its place. Outside a round (at the start): empties whatever the
    // clipboard holds, and nothing it held is ever answered for.
    virtual void clear() = 0;
    // Ends the round with its copy not captured: it stays on the clipboard, to be pasted.
    virtual void release() {}

    // Following the owner. A clipboard that follows its owner knows, without asking anybody,
    // whether a copy waits to be taken, and tells whenever one does: from the event loop,
    // never from inside one of its own calls. One that cannot follow its owner counts as
    // always holding one and never tells.
    virtual bool followsOwner() const { return false; }
    virtual bool owned() { return true; }
    virtual void onNewOwner(std::function<void()> notice) { (void)notice; }
    // Whether the round's copy was put back (see PutBack).
    virtual PutBack putBack() { return PutBack::No; }
};

} // namespace host
