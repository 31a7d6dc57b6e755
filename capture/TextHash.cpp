#include "capture/TextHash.h"

#include <xxhash.h>

#include <new>

struct TextHash::State {
    XXH3_state_t* xxh = XXH3_createState();
    ~State() { XXH3_freeState(xxh); }
};

TextHash::TextHash() : m_state(std::make_unique<State>()) {
    if (!m_state->xxh)
        throw std::bad_alloc();
    XXH3_128bits_reset(m_state->xxh);
}

TextHash::~TextHash() = default;

void TextHash::add(const char* data, qsizetype size) {
    XXH3_128bits_update(m_state->xxh, data, size_t(size));
}

TextHash::Value TextHash::value() const {
    const XXH128_hash_t h = XXH3_128bits_digest(m_state->xxh);
    return {h.low64, h.high64};
}

TextHash::Value TextHash::of(const char* data, qsizetype size) {
    const XXH128_hash_t h = XXH3_128bits(data, size_t(size));
    return {h.low64, h.high64};
}
