#include "capture/TextHash.h"

#include <xxhash.h>

#include <algorithm>
#include <new>

struct TextHash::State {
    XXH3_state_t* whole = XXH3_createState();
    XXH3_state_t* block = XXH3_createState();
    ~State() {
        XXH3_freeState(whole);
        XXH3_freeState(block);
    }
};

TextHash::TextHash() : m_state(std::make_unique<State>()) {
    if (!m_state->whole || !m_state->block)
        throw std::bad_alloc();
    XXH3_128bits_reset(m_state->whole);
    XXH3_64bits_reset(m_state->block);
}

TextHash::~TextHash() = default;

void TextHash::add(const char* data, qsizetype size) {
    XXH3_128bits_update(m_state->whole, data, size_t(size));
    while (size > 0) {
        const qsizetype part = std::min(size, kBlock - m_inBlock);
        XXH3_64bits_update(m_state->block, data, size_t(part));
        m_inBlock += part;
        data += part;
        size -= part;
        if (m_inBlock == kBlock) {
            m_blocks.push_back(XXH3_64bits_digest(m_state->block));
            XXH3_64bits_reset(m_state->block);
            m_inBlock = 0;
        }
    }
}

TextHash::Value TextHash::value() const {
    const XXH128_hash_t h = XXH3_128bits_digest(m_state->whole);
    return {h.low64, h.high64};
}

std::vector<std::uint64_t> TextHash::allBlocks() const {
    std::vector<std::uint64_t> all = m_blocks;
    if (m_inBlock > 0)
        all.push_back(XXH3_64bits_digest(m_state->block));
    return all;
}

TextHash::Value TextHash::of(const char* data, qsizetype size) {
    const XXH128_hash_t h = XXH3_128bits(data, size_t(size));
    return {h.low64, h.high64};
}
