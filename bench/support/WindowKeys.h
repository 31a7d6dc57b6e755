#pragma once

#include <QList>

#include <cstdint>

namespace bench {

// Keys pressed in a program's main window, as a person at the keyboard would: its window (the
// mapped top-level window of the process) gets the input focus, then each key is pressed
// and released. For choosing what the program's window offers when there is no other way
// from outside, as the bitmap option of the captorix executable.
//
// Keys are X keysyms: 0xff09 Tab, 0xff54 Down, 0x20 space.
bool pressKeys(std::int64_t pid, const QList<std::uint32_t>& keysyms);

} // namespace bench
