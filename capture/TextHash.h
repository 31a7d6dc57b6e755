#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Hashes of a text fed piece by piece, for telling whether two long texts are the same without
// keeping either: a 128-bit hash of the whole text, and a 64-bit hash of each mebibyte block,
// so that two texts of one length can be told apart at their first block that differs. XXH3,
// in one pass over the bytes: each block has a 128-bit hash, and the whole hash is the hash of
// those in order (the last part of a block included), so two texts that differ share a whole
// hash with a chance of about one in 2^128 for each block; hashing costs a fraction of moving the
// text.
class TextHash final {
public:
    using Value = std::array<std::uint64_t, 2>;
    static constexpr qsizetype kBlock = qsizetype(1) << 20;

    TextHash();
    ~TextHash();
    TextHash(const TextHash&) = delete;
    TextHash& operator=(const TextHash&) = delete;

    void add(const char* data, qsizetype size);
    Value value() const;
    // The hashes of the whole blocks so far.
    const std::vector<std::uint64_t>& blocks() const { return m_blocks; }
    // The hashes of every block, the last part of a block included.
    std::vector<std::uint64_t> allBlocks() const;

    // The hash of one whole text.
    static Value of(const char* data, qsizetype size);

private:
    // The 128-bit hash of the part of a block hashed so far.
    Value partialBlock() const;

    struct State;
    std::unique_ptr<State> m_state;
    std::vector<Value> m_wholeBlocks; // the 128-bit hashes of the whole blocks
    std::vector<std::uint64_t> m_blocks;
    qsizetype m_inBlock = 0; // bytes of the block under way
};
