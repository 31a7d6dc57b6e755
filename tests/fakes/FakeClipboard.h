#pragma once

#include "host/Clipboard.h"
#include "host/HostError.h"

#include <QStringList>

#include <deque>
#include <optional>
#include <set>

namespace host {

// An in-memory clipboard that logs every call ("has 1", "text", "has 2", "picture",
// "clear", "release") and fails the operations it is told to fail.
//
// What is put on it makes a copy; copies wait in the order they were made, and a round answers
// for the oldest. A copy is open to more content (a text, then a picture beside it) until a
// round takes it; what is put on the clipboard after that makes the next copy. A round ends
// with its copy emptied (clear) or left on the clipboard (release): either way it is offered
// no more.
class FakeClipboard final : public Clipboard {
public:
    void setText(QByteArray text) { open().text = std::move(text); }
    void setPicture(QImage image) { open().picture = std::move(image); }
    // Whether anything is on the clipboard: a copy waiting, or the last one left there.
    bool empty() const { return m_copies.empty() && !m_left; }
    bool holdsPicture() const { return !m_copies.empty() && m_copies.front().picture; }

    // Operations named as in the log; each listed one raises ClipboardUnavailable.
    std::set<QString> failing;

    QStringList log;

    bool hasFormat(ClipFormat format) override;
    QByteArray text() override;
    QImage picture() override;
    void beginRound() override;
    void clear() override;
    void release() override;

    // Following the owner, when told to: owned while a copy waits, and a new owner is told
    // about when the test says so. `putBackAs` is what putBack answers.
    bool follows = false;
    PutBack putBackAs = PutBack::No;
    void tellNewOwner() {
        if (m_notice)
            m_notice();
    }
    bool followsOwner() const override { return follows; }
    bool owned() override { return !follows || !m_copies.empty(); }
    void onNewOwner(std::function<void()> notice) override { m_notice = std::move(notice); }
    PutBack putBack() override { return putBackAs; }

private:
    struct Copy {
        std::optional<QByteArray> text;
        std::optional<QImage> picture;
        bool taken = false; // a round has begun with it
    };

    Copy& open();
    void enter(const QString& op);
    // Ends the round: the copy goes from the queue; `left` when it stays on the clipboard.
    void endRound(bool left);

    std::function<void()> m_notice;
    std::deque<Copy> m_copies;
    bool m_left = false;
};

} // namespace host
