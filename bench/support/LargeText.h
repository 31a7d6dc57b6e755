#pragma once

#include <QByteArray>

namespace bench {

// Printable text of `size` bytes with lines of varied length, its first 12 bytes the tag, so
// that each round's text is new (the program writes a text that repeats the one before only
// once).
QByteArray largeText(qsizetype size, int tag);

} // namespace bench
