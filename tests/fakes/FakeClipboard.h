#pragma once

#include "host/Clipboard.h"
#include "host/HostError.h"

#include <QStringList>

#include <optional>
#include <set>

namespace host {

// An in-memory clipboard that logs every call ("has 1", "text", "has 2", "picture",
// "clear") and fails the operations it is told to fail.
class FakeClipboard final : public Clipboard {
public:
    void setText(QByteArray text) { m_text = std::move(text); }
    void setPicture(QImage image) { m_picture = std::move(image); }
    bool empty() const { return !m_text && !m_picture; }

    // Operations named as in the log; each listed one raises ClipboardUnavailable.
    std::set<QString> failing;

    QStringList log;

    bool hasFormat(ClipFormat format) override;
    QByteArray text() override;
    QImage picture() override;
    void clear() override;

    // Following the owner, when told to: owned while it holds something, and a new owner is
    // told about when the test says so. `retook` is what ownerRetook answers.
    bool follows = false;
    bool retook = false;
    void tellNewOwner() {
        if (m_notice)
            m_notice();
    }
    bool followsOwner() const override { return follows; }
    bool owned() override { return !follows || !empty(); }
    void onNewOwner(std::function<void()> notice) override { m_notice = std::move(notice); }
    bool ownerRetook() override { return retook; }

private:
    void enter(const QString& op);

    std::function<void()> m_notice;

    std::optional<QByteArray> m_text;
    std::optional<QImage> m_picture;
};

} // namespace host
