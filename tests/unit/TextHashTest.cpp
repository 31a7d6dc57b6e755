// The hash of a text is the same however it arrives in pieces, and tells apart texts that
// differ anywhere, in length or in one byte of any block.
#include "capture/TextHash.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr qsizetype kBlock = TextHash::kBlock;

QByteArray text(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

TextHash::Value inPieces(const QByteArray& bytes, qsizetype piece,
                         std::vector<std::uint64_t>* blocks = nullptr) {
    TextHash hash;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        hash.add(bytes.constData() + at, std::min(piece, bytes.size() - at));
    if (blocks)
        *blocks = hash.allBlocks();
    return hash.value();
}

TEST(TextHash, IsTheSameHoweverTheTextArrivesInPieces) {
    const qsizetype sizes[] = {0, 1, 4095, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 17};
    const qsizetype pieces[] = {1, 4096, 65536, kBlock - 3, kBlock, 2 * kBlock + 5};
    for (const qsizetype size : sizes) {
        const QByteArray bytes = text(size);
        const TextHash::Value whole = TextHash::of(bytes.constData(), bytes.size());
        std::vector<std::uint64_t> wholeBlocks;
        inPieces(bytes, std::max<qsizetype>(size, 1), &wholeBlocks);
        EXPECT_EQ(wholeBlocks.size(), std::size_t((size + kBlock - 1) / kBlock)) << size;
        for (const qsizetype piece : pieces) {
            if (piece == 1 && size > 65536)
                continue; // byte by byte only where it is quick
            std::vector<std::uint64_t> blocks;
            EXPECT_EQ(inPieces(bytes, piece, &blocks), whole) << size << " in pieces of " << piece;
            EXPECT_EQ(blocks, wholeBlocks) << size << " in pieces of " << piece;
        }
    }
}

TEST(TextHash, TellsApartTextsThatDifferInLengthOrInAnyBlock) {
    const QByteArray base = text(3 * kBlock + 100);
    const TextHash::Value of = TextHash::of(base.constData(), base.size());
    std::vector<std::uint64_t> baseBlocks;
    inPieces(base, kBlock, &baseBlocks);

    // One byte changed: the whole hash differs, and so does the hash of that block alone.
    for (const qsizetype at : {qsizetype(0), kBlock - 1, kBlock, 2 * kBlock + 9, base.size() - 1}) {
        QByteArray changed = base;
        changed[at] = char(changed[at] ^ 1);
        std::vector<std::uint64_t> blocks;
        EXPECT_NE(inPieces(changed, 65536, &blocks), of) << at;
        for (std::size_t b = 0; b < blocks.size(); ++b)
            EXPECT_EQ(blocks[b] == baseBlocks[b], qsizetype(b) != at / kBlock)
                << at << " block " << b;
    }
    // A text that is the beginning of another, ending inside a block or at a block's end, or
    // the same block twice.
    for (const qsizetype length : {qsizetype(0), qsizetype(1), kBlock, 2 * kBlock, base.size() - 1})
        EXPECT_NE(TextHash::of(base.constData(), length), of) << length;
    const QByteArray once = text(kBlock);
    EXPECT_NE(TextHash::of(once.constData(), once.size()),
              TextHash::of((once + once).constData(), 2 * once.size()));
}

} // namespace
