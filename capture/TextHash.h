#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <memory>

// A 128-bit hash of a text fed piece by piece, for telling whether two long texts are the
// same without keeping either (XXH3: two texts that differ share a hash with a chance of
// one in 2^128, and hashing costs a fraction of moving the text).
class TextHash final {
public:
    using Value = std::array<std::uint64_t, 2>;

    TextHash();
    ~TextHash();
    TextHash(const TextHash&) = delete;
    TextHash& operator=(const TextHash&) = delete;

    void add(const char* data, qsizetype size);
    Value value() const;

    // The hash of one whole text.
    static Value of(const char* data, qsizetype size);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
