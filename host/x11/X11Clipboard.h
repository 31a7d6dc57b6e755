#pragma once

#include "host/Clipboard.h"

#include <memory>

namespace host {

// The X11 CLIPBOARD selection, read over an xcb connection of our own so that text arrives
// as the owner's bytes (QClipboard would pass it through a QString). All calls run on the
// calling thread and wait for the owner at most two seconds without progress.
//
// The owner is followed with XFixes selection events, so a call on an empty clipboard
// costs no round trip to the server, and a new owner is told about as soon as the server
// reports it. The owner's TARGETS are asked once per owner change.
// An owner that lets a request time out is not asked again until the selection changes
// hands: hasFormat answers false and the reads fail at once.
class X11Clipboard final : public Clipboard {
public:
    // The clipboard of the display named by DISPLAY; nullptr when it cannot be opened.
    static std::unique_ptr<X11Clipboard> connect();

    ~X11Clipboard() override;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    bool hasFormat(ClipFormat format) override;
    QByteArray text() override;
    bool freshText(TextReceiver& into) override;
    QImage picture() override;
    void beginRound() override;
    void clear() override;
    bool followsOwner() const override;
    bool owned() override;
    void onNewOwner(std::function<void()> notice) override;
    bool ownerRetook() override;

    struct Session;

private:
    void readText(TextReceiver& into);
    explicit X11Clipboard(std::unique_ptr<Session> session);

    std::unique_ptr<Session> m_session;
};

} // namespace host
