#pragma once

#include "host/Clipboard.h"

namespace host {

// The clipboard through QClipboard, for desktops other than X11. Qt hands text over as
// a QString, so text that is not valid UTF-8 cannot arrive unchanged on this path; the
// X11 clipboard reads the owner's bytes directly.
class QtClipboard final : public Clipboard {
public:
    bool hasFormat(ClipFormat format) override;
    QByteArray text() override;
    QImage picture() override;
    void clear() override;
};

} // namespace host
