#pragma once

#include "host/Clipboard.h"

#include <QObject>

class QMimeData;

namespace host {

// The clipboard through QClipboard, for desktops other than X11. Qt hands text over as
// a QString, so text that is not valid UTF-8 cannot arrive unchanged on this path; the
// X11 clipboard reads the owner's bytes directly.
// A copy released (left on the clipboard, not captured) offers nothing until the clipboard
// changes.
class QtClipboard final : public Clipboard {
public:
    QtClipboard();
    ~QtClipboard() override;
    QtClipboard(const QtClipboard&) = delete;
    QtClipboard& operator=(const QtClipboard&) = delete;

    bool hasFormat(ClipFormat format) override;
    QByteArray text() override;
    QImage picture() override;
    void clear() override;
    void release() override { m_released = true; }

private:
    const QMimeData* current() const;

    bool m_released = false;
    QMetaObject::Connection m_changed;
};

} // namespace host
