#include "host/x11/X11Clipboard.h"

#include "host/HostError.h"

#include <QMetaObject>

#include <algorithm>
#include <optional>

namespace host {
namespace {

// A text is handed on in pieces of this size, as it would arrive from its owner.
constexpr qsizetype kPiece = qsizetype(1) << 20;

[[noreturn]] void unavailable() {
    throw HostError(ErrorNumber::ClipboardUnavailable);
}

} // namespace

std::unique_ptr<X11Clipboard> X11Clipboard::connect(Patience patience) {
    std::unique_ptr<X11Clipboard> clipboard(new X11Clipboard());
    X11Clipboard* const self = clipboard.get();
    // Handed from the reader's thread to the window's, in order: the context object lives on
    // the window's thread and goes before the reader does.
    clipboard->m_reader = SelectionReader::start(
        [self](ClipboardCopy copy) {
            auto shared = std::make_shared<ClipboardCopy>(std::move(copy));
            QMetaObject::invokeMethod(
                &self->m_context, [self, shared] { self->arrived(std::move(*shared)); },
                Qt::QueuedConnection);
        },
        patience);
    if (!clipboard->m_reader)
        return nullptr;
    return clipboard;
}

X11Clipboard::~X11Clipboard() {
    // The reader's thread ends first, so that nothing more is queued to the context.
    m_reader.reset();
}

void X11Clipboard::arrived(ClipboardCopy copy) {
    const qsizetype bytes = copy.bytes();
    if (copy.serial <= m_dismissedThrough) {
        m_reader->taken(std::move(copy), bytes);
        return;
    }
    // The round's copy may be being read aside meanwhile: the queue it is in stays as it is
    // until the round is over.
    (m_inRound ? m_arrivedInRound : m_waiting).push_back(Waiting{std::move(copy), bytes});
    if (m_notice)
        m_notice();
}

const ClipboardCopy* X11Clipboard::roundCopy() const {
    return m_inRound && !m_waiting.empty() ? &m_waiting.front().copy : nullptr;
}

bool X11Clipboard::hasFormat(ClipFormat format) {
    const ClipboardCopy* copy = roundCopy();
    if (!copy)
        return false;
    return format == ClipFormat::Text ? copy->text.has_value() || copy->feed != nullptr
                                      : copy->pictureOffered;
}

QByteArray X11Clipboard::text() {
    const ClipboardCopy* copy = roundCopy();
    if (copy && copy->feed) {
        // Waits for the rest of a text still arriving (the program takes such a text as it
        // comes, with freshText, where the window does not wait; it asks for the whole only of
        // a keeper's entry, which is never handed on before its end).
        std::optional<QByteArray> whole = copy->feed->joined();
        if (!whole)
            unavailable();
        return *std::move(whole);
    }
    if (!copy || !copy->text)
        unavailable();
    return copy->text->joined();
}

bool X11Clipboard::freshText(TextReceiver& into) {
    const ClipboardCopy* copy = roundCopy();
    if (copy && copy->feed) {
        // Taken as it arrives; a transfer given up is a text that is not there.
        if (!copy->feed->deliver(into, kPiece))
            unavailable();
        return true;
    }
    if (!copy || !copy->text)
        unavailable();
    into.expectExactly(copy->text->size);
    for (const QByteArray& piece : copy->text->pieces)
        deliverPiece(piece, into, kPiece);
    return true;
}

QImage X11Clipboard::picture() {
    const ClipboardCopy* copy = roundCopy();
    if (!copy || !copy->pictureOffered)
        unavailable();
    if (copy->picture.isNull())
        throw HostError(ErrorNumber::BadPicture);
    return copy->picture;
}

void X11Clipboard::beginRound() {
    m_inRound = true;
}

void X11Clipboard::endRound(bool empty) {
    std::optional<Waiting> taken;
    if (roundCopy()) {
        taken = std::move(m_waiting.front());
        m_waiting.pop_front();
    }
    m_inRound = false;
    // The copies that came during the round wait behind the others now.
    for (Waiting& waiting : m_arrivedInRound)
        m_waiting.push_back(std::move(waiting));
    m_arrivedInRound.clear();
    if (!taken)
        return;
    if (empty)
        m_reader->empty(taken->copy);
    m_reader->taken(std::move(taken->copy), taken->bytes);
}

void X11Clipboard::clear() {
    if (m_inRound) {
        endRound(true);
        return;
    }
    // The start: whatever is there goes, read or not, and so does every copy read so far.
    for (std::deque<Waiting>* queue : {&m_waiting, &m_arrivedInRound}) {
        for (Waiting& waiting : *queue)
            m_reader->taken(std::move(waiting.copy), waiting.bytes);
        queue->clear();
    }
    m_dismissedThrough = std::max(m_dismissedThrough, m_reader->dismiss());
}

void X11Clipboard::release() {
    endRound(false);
}

void X11Clipboard::stopWaitingForOwners() {
    for (const std::deque<Waiting>* queue : {&m_waiting, &m_arrivedInRound})
        for (const Waiting& waiting : *queue)
            if (waiting.copy.feed)
                waiting.copy.feed->giveUp();
}

PutBack X11Clipboard::putBack() {
    const ClipboardCopy* copy = roundCopy();
    return copy ? copy->putBack : PutBack::No;
}

} // namespace host
