#include "host/x11/TextPiece.h"

namespace host {

TextPiece::TextPiece(QByteArray bytes) {
    auto held = std::make_shared<const QByteArray>(std::move(bytes));
    m_data = held->constData();
    m_size = held->size();
    m_holder = std::move(held);
}

QByteArray TextPiece::toByteArray() const {
    return QByteArray(m_data, m_size);
}

QByteArray joinPieces(const std::vector<TextPiece>& pieces, qsizetype size) {
    QByteArray whole;
    whole.reserve(size);
    for (const TextPiece& piece : pieces)
        whole.append(piece.data(), piece.size());
    return whole;
}

} // namespace host
