#pragma once

#include "host/Clipboard.h"
#include "host/x11/SelectionReader.h"

#include <QObject>

#include <deque>
#include <memory>

namespace host {

// The X11 CLIPBOARD selection. A reader on a thread of its own (SelectionReader) reads each
// new owner as it comes, so that the window's thread never waits for an owner; the copies it
// reads wait here, in the order they came, for the rounds that take them. Every call answers
// at once, from the copy of the round, without a word to the X server, but for a text still
// arriving (TextFeed), which freshText takes as it comes and text waits for; text arrives as
// the owner's bytes (QClipboard would pass it through a QString).
class X11Clipboard final : public Clipboard {
public:
    using Patience = SelectionReader::Patience;

    // The clipboard of the display named by DISPLAY; nullptr when it cannot be opened.
    static std::unique_ptr<X11Clipboard> connect(Patience patience = Patience{});

    ~X11Clipboard() override;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    bool hasFormat(ClipFormat format) override;
    QByteArray text() override;
    bool freshText(TextReceiver& into) override;
    QImage picture() override;
    void beginRound() override;
    void clear() override;
    void release() override;
    bool followsOwner() const override { return true; }
    bool owned() override { return !m_waiting.empty() || !m_arrivedInRound.empty(); }
    void onNewOwner(std::function<void()> notice) override { m_notice = std::move(notice); }
    PutBack putBack() override;
    // Texts still arriving are given up: whoever takes one in stops waiting for the rest and
    // finds no text. For the end of the program, which waits for nobody.
    void stopWaitingForOwners();

private:
    struct Waiting {
        ClipboardCopy copy;
        qsizetype bytes = 0;
    };

    X11Clipboard() = default;
    void arrived(ClipboardCopy copy);
    const ClipboardCopy* roundCopy() const;
    void endRound(bool empty);

    // Lives on the window's thread: what the reader hands on is queued to it.
    QObject m_context;
    std::unique_ptr<SelectionReader> m_reader;
    std::deque<Waiting> m_waiting;
    // Copies that came during a round, which join the queue when the round is over.
    std::deque<Waiting> m_arrivedInRound;
    bool m_inRound = false;
    // Copies of the owners an emptying of whatever was there dismissed are dropped as they
    // arrive.
    quint64 m_dismissedThrough = 0;
    std::function<void()> m_notice;
};

} // namespace host
