#include "capture/TextHash.h"

#include "host/Xxhash.h"

#include <algorithm>
#include <new>

struct TextHash::State {
    XXH3_state_t* block = XXH3_createState();
    ~State() { XXH3_freeState(block); }
};

TextHash::TextHash() : m_state(std::make_unique<State>()) {
    if (!m_state->block)
        throw std::bad_alloc();
    XXH3_128bits_reset(m_state->block);
}

TextHash::~TextHash() = default;

void TextHash::add(const char* data, qsizetype size) {
    while (size > 0) {
        const qsizetype part = std::min(size, kBlock - m_inBlock);
        XXH3_128bits_update(m_state->block, data, size_t(part));
        m_inBlock += part;
        data += part;
        size -= part;
        if (m_inBlock == kBlock) {
            const Value block = partialBlock();
            m_wholeBlocks.push_back(block);
            m_blocks.push_back(block[0]);
            XXH3_128bits_reset(m_state->block);
            m_inBlock = 0;
        }
    }
}

TextHash::Value TextHash::partialBlock() const {
    const XXH128_hash_t h = XXH3_128bits_digest(m_state->block);
    return {h.low64, h.high64};
}

TextHash::Value TextHash::value() const {
    // The block hashes in order, as bytes of a fixed order, whatever the machine's.
    std::vector<unsigned char> hashes;
    hashes.reserve((m_wholeBlocks.size() + 1) * 16);
    const auto put = [&hashes](const Value& block) {
        for (const std::uint64_t half : block)
            for (int shift = 0; shift < 64; shift += 8)
                hashes.push_back(static_cast<unsigned char>(half >> shift));
    };
    for (const Value& block : m_wholeBlocks)
        put(block);
    if (m_inBlock > 0 || m_wholeBlocks.empty())
        put(partialBlock());
    const XXH128_hash_t h = XXH3_128bits(hashes.data(), hashes.size());
    return {h.low64, h.high64};
}

std::vector<std::uint64_t> TextHash::allBlocks() const {
    std::vector<std::uint64_t> all = m_blocks;
    if (m_inBlock > 0)
        all.push_back(partialBlock()[0]);
    return all;
}

TextHash::Value TextHash::of(const char* data, qsizetype size) {
    TextHash hash;
    hash.add(data, size);
    return hash.value();
}
