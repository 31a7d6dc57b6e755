#pragma once

#include "capture/RememberedText.h"
#include "capture/TextHash.h"

#include <QByteArray>

// The remembered text set and read as a whole, as a capture leaves it: a long text is kept by
// its length and hashes alone.
inline void rememberText(RememberedText& remembered, const QByteArray& text) {
    TextHash hash;
    hash.add(text.constData(), text.size());
    remembered.remember(text.size(), hash, text);
}

inline RememberedText rememberedText(const QByteArray& text) {
    RememberedText remembered;
    rememberText(remembered, text);
    return remembered;
}

// Whether `text` is the remembered text: the same bytes, or, for a text not kept whole, the
// same length and hashes.
inline bool remembers(const RememberedText& remembered, const QByteArray& text) {
    if (text.size() != remembered.length())
        return false;
    if (remembered.exact())
        return text == remembered.bytes();
    TextHash hash;
    hash.add(text.constData(), text.size());
    return hash.value() == remembered.hash() && hash.allBlocks() == remembered.blocks();
}
