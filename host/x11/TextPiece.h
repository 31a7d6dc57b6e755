#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

namespace host {

// A piece of a text as it came from its owner: the bytes of one answer of the server, left
// where the answer put them (copying every piece out of its answer cost a large text more
// time than reading it), or a block of its own (a piece converted from Latin-1). Pieces share
// what they hold; it is freed with the last one.
class TextPiece final {
public:
    TextPiece() = default;
    explicit TextPiece(QByteArray bytes);
    // `size` bytes at `data`, which `holder` keeps.
    TextPiece(std::shared_ptr<const void> holder, const char* data, qsizetype size)
        : m_holder(std::move(holder)), m_data(data), m_size(size) {}

    const char* data() const { return m_data; }
    qsizetype size() const { return m_size; }

    // A copy of the bytes, as a block of its own.
    QByteArray toByteArray() const;

private:
    std::shared_ptr<const void> m_holder;
    const char* m_data = nullptr;
    qsizetype m_size = 0;
};

// The pieces' bytes one after the other, as one block.
QByteArray joinPieces(const std::vector<TextPiece>& pieces, qsizetype size);

} // namespace host
