#pragma once

// xxHash, through the library's entry points that pick the widest vector unit the processor
// has (AVX2, AVX-512) on x86: the same hashes, several times faster than the baseline build's.
#include <xxhash.h>
#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<xxh_x86dispatch.h>)
#include <xxh_x86dispatch.h>
#endif
