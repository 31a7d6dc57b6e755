#include "host/x11/TextFeed.h"

#include <algorithm>

namespace host {

void TextFeed::add(QByteArray piece) {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_size += piece.size();
        m_pieces.push_back(std::move(piece));
        // A text of a known length is whole with its last byte: the taker has the end with it.
        if (m_exact && m_state == State::Arriving && m_size >= m_announced)
            m_state = m_size == m_announced ? State::Whole : State::GivenUp;
    }
    m_changed.notify_all();
}

qsizetype TextFeed::size() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_size;
}

void TextFeed::announce(qsizetype size) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_announced = size;
}

void TextFeed::announceExactly(qsizetype size) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_announced = size;
    m_exact = true;
}

void TextFeed::end() {
    close(State::Whole);
}

void TextFeed::giveUp() {
    close(State::GivenUp);
}

void TextFeed::close(State state) {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_state == State::Arriving)
            m_state =
                state == State::Whole && m_exact && m_size != m_announced ? State::GivenUp : state;
    }
    m_changed.notify_all();
}

void deliverPiece(const QByteArray& piece, TextReceiver& into, qsizetype part) {
    if (piece.size() <= part) {
        into.receivePiece(piece);
        return;
    }
    for (qsizetype at = 0; at < piece.size(); at += part)
        into.receive(piece.constData() + at, std::min(part, piece.size() - at));
}

bool TextFeed::deliver(TextReceiver& into, qsizetype part) const {
    for (std::size_t next = 0;; ++next) {
        QByteArray piece; // shares the bytes, which stay as they are
        bool more = false;
        std::optional<qsizetype> whole;
        qsizetype announced = 0;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock,
                           [&] { return next < m_pieces.size() || m_state != State::Arriving; });
            if (m_state == State::GivenUp)
                return false;
            if (next == 0 && m_state == State::Whole)
                whole = m_size;
            else if (next == 0 && m_exact)
                whole = m_announced;
            announced = m_announced;
            more = next < m_pieces.size();
            if (more)
                piece = m_pieces[next];
        }
        if (whole)
            into.expectExactly(*whole);
        else if (next == 0)
            into.expect(announced);
        if (!more)
            return true;
        deliverPiece(piece, into, part);
    }
}

std::optional<QByteArray> TextFeed::joined() const {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [&] { return m_state != State::Arriving; });
    if (m_state != State::Whole)
        return std::nullopt;
    QByteArray whole;
    whole.reserve(m_size);
    for (const QByteArray& piece : m_pieces)
        whole.append(piece);
    return whole;
}

} // namespace host
