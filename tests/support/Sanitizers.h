#pragma once

// Whether this build, and so the executable the tests start, runs under sanitizers: they
// keep freed memory aside for a while and slow every step, so sizes and times measured
// there say nothing about the program. Leaks and memory faults are theirs to find.
#ifdef CAPTORIX_UNDER_SANITIZERS
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
