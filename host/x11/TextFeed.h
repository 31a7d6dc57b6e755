#pragma once

#include "host/Clipboard.h"

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace host {

// A text that is still arriving from its owner, handed on before its end so that the window's
// work on it begins while it comes (and a long one goes on to the file while the rest comes):
// the reader adds the pieces as they come and then says whether the text came whole; whoever
// takes it waits for each next piece.
class TextFeed final {
public:
    // What has come so far.
    qsizetype size() const;

    void add(QByteArray piece);
    // What the owner announced once it began to send the text in pieces (it may send more, or
    // less): told to the taker, as where it could reserve room.
    void announce(qsizetype size);
    // The text's whole length, known before its first piece (a text in one answer): told to
    // the taker as its length. The text is whole with the piece that brings it to this length;
    // one that comes to another length is given up.
    void announceExactly(qsizetype size);
    // The text came whole.
    void end();
    // The transfer was given up: the text never comes whole.
    void giveUp();

    // Hands the text to `into`, in parts of at most `part` bytes, as it arrives; false when it
    // was given up (part of it handed over already, perhaps). Waits for the pieces. Before the
    // first: the text's length when it is known, or all of it is there by then (expectExactly),
    // otherwise what its owner announced (expect).
    bool deliver(TextReceiver& into, qsizetype part) const;
    // The whole text, once it has come; nothing when it was given up. Waits for its end.
    std::optional<QByteArray> joined() const;

private:
    enum class State { Arriving, Whole, GivenUp };
    void close(State state);

    qsizetype m_announced = 0;
    bool m_exact = false; // m_announced is the text's length
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<QByteArray> m_pieces;
    qsizetype m_size = 0;
    State m_state = State::Arriving;
};

// Hands `piece` to `into` as it came, or in parts of at most `part` bytes when it is larger.
void deliverPiece(const QByteArray& piece, TextReceiver& into, qsizetype part);

} // namespace host
