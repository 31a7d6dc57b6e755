#pragma once

#include "capture/RememberedText.h"
#include "capture/TextHash.h"
#include "host/Clipboard.h"
#include "host/Files.h"
#include "host/HostError.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Takes the clipboard's text in for the text capture as it arrives, counted and hashed, so
// that it can be compared with the remembered text and remembered in its place without
// being kept. A long text that is known to differ from the remembered one before its end
// (it is longer, or a part of it differs) goes on to the file while it still arrives; any
// other text is held until its end, when the comparison can be made, and goes to the file
// only then. A text that turns out to be the remembered one leaves the file as it was.
class TextIntake final : public host::TextReceiver {
public:
    // Starts the append to the text capture file; `expected` bytes, when known (-1 when not).
    using StartAppend = std::function<std::unique_ptr<host::Appending>(std::int64_t expected)>;

    TextIntake(const RememberedText& remembered, StartAppend startAppend);

    void expect(qsizetype atLeast) override;
    void expectExactly(qsizetype size) override;
    void receive(const char* data, qsizetype size) override;
    void receivePiece(const QByteArray& piece) override;

    // The text taken in so far: its length and the hash of the whole of it.
    qsizetype length() const { return m_length; }
    TextHash::Value hash();
    // Whether the text taken in is the remembered text.
    bool sameAsRemembered() const;
    // Completes the line in the file: the text, then CR LF, on the disk. Raises the host's
    // error when the file could not be opened, written or flushed; the file is as it was then.
    void finish();
    // The text is not to be written after all: what went on to the file is taken back.
    void abandon() { m_appending.reset(); }
    // The text taken in becomes the remembered text.
    void rememberIn(RememberedText& remembered);

private:
    // A text known to differ goes on to the file as it arrives once this much of it has come;
    // as long as it is short enough to be remembered whole, its bytes are kept as well.
    static constexpr qsizetype kStreamFrom = qsizetype(64) << 10;

    // `piece`, when given, holds the `size` bytes at `data`.
    void take(const char* data, qsizetype size, const QByteArray* piece);
    void noteDifference(const char* data, qsizetype size);
    // Gives the hash what it has not had of the text up to the end of the `size` bytes at
    // `data`, taken in last: the bytes held before them, then those of them not had yet.
    void hashThrough(const char* data, qsizetype size);
    // Gives the hash the bytes held that it has not had.
    void hashHeld();
    void startStreaming();
    // Keeps the bytes: a large first piece as it came (shared), anything else copied.
    void hold(const char* data, qsizetype size, const QByteArray* piece);
    // Keeps the bytes of a text going on to the file while it can still be remembered whole.
    void keepWhileShort(const char* data, qsizetype size, const QByteArray* piece);

    const RememberedText& m_remembered;
    StartAppend m_startAppend;
    TextHash m_hash;
    qsizetype m_length = 0;
    // The text's whole length when it was known before it came (-1 when not).
    qsizetype m_exactLength = -1;
    bool m_differs = false;
    std::size_t m_blocksCompared = 0;
    // The bytes held: the text so far, or as much of it as is kept to be remembered.
    QByteArray m_held;
    // How much of the text the hash has had. The bytes held are hashed only once they are in
    // the file (or when they are let go of, or needed for a comparison): a capture is not
    // kept waiting for its hash.
    qsizetype m_hashed = 0;
    // Once the text goes to the file as it arrives: the append, or why it failed.
    std::unique_ptr<host::Appending> m_appending;
    std::optional<host::HostError> m_failure;
};
