#include "capture/BitmapSave.h"

#include "capture/CaptureHistory.h"
#include "capture/CaptureView.h"
#include "capture/FailureQuestion.h"
#include "core/BitmapGroup.h"
#include "core/Identity.h"
#include "core/Settings.h"
#include "host/Host.h"
#include "host/HostError.h"

#include <new>

namespace {

const QString kFailureQuestion =
    QStringLiteral("Cannot find the path for .bmp file or cannot save the .bmp file!"
                   "  Do you want to retry?");

} // namespace

BitmapSave::BitmapSave(host::Host& host, Settings& settings, CaptureView& view,
                       CaptureHistory& history, std::function<void()> chooseBitmapName)
    : m_host(host), m_settings(settings), m_view(view), m_history(history),
      m_chooseBitmapName(std::move(chooseBitmapName)) {}

QString BitmapSave::currentFile() const {
    return bitmap_group::fileName(m_settings.bitmapBaseName, m_settings.bitmapCounter);
}

void BitmapSave::advanceCounter() {
    m_settings.bitmapCounter = bitmap_group::nextCounter(m_settings.bitmapCounter);
}

TickStep BitmapSave::run() {
    // One picture at a time: the last one goes before the next is taken. A picture that
    // cannot be taken (not even for want of memory) deliberately ends the save, silently:
    // a capture not taken, not the end of the program, and it uses no number.
    m_view.setPicture(QImage());
    try {
        m_view.setPicture(m_host.clipboard.picture());
    } catch (const host::HostError&) {
        return TickStep::Continue;
    } catch (const std::bad_alloc&) {
        return TickStep::Continue;
    }
    // The number is used up before anything is written, whatever happens next (but for a
    // picture that turns out too large to write, which writes nothing).
    const QString before = m_settings.bitmapCounter;
    advanceCounter();

    // Files of 0 or 1 byte count as absent; an existing file is replaced only on Yes.
    for (;;) {
        std::int64_t length = 0;
        try {
            length = m_host.files.size(currentFile());
        } catch (const host::HostError&) {
        }
        if (length <= 1)
            break;
        const int reply =
            m_host.messageBox.show(QStringLiteral("Do you want to overwrite to this ") +
                                       currentFile() + QStringLiteral(" files?"),
                                   host::style::YesNoCancelQuestion, identity::productName);
        if (reply == host::answer::Yes)
            break;
        if (reply == host::answer::Cancel)
            m_host.program.endNow();
        advanceCounter();
    }

    const QString file = currentFile();
    try {
        // A large picture takes a while to write out and to put on the disk, and to be known
        // by: the window does not wait for either.
        const QImage picture = m_view.picture();
        CaptureHistory::PictureKey key;
        m_host.program.runAside([&] {
            m_host.pictures.saveBitmap(picture, file);
            key = CaptureHistory::keyOf(picture);
        });
        m_history.prepared(key);
    } catch (const host::HostError&) {
        return failed();
    } catch (const std::bad_alloc&) {
        // Not memory enough to write it out: a capture that cannot be taken, as above. The
        // file was not touched.
        m_settings.bitmapCounter = before;
        return TickStep::Continue;
    }
    m_view.showSavedImageFile(file);
    return TickStep::Captured;
}

TickStep BitmapSave::failed() {
    askToRetry(m_host, m_view, kFailureQuestion);
    m_chooseBitmapName();
    return TickStep::TickEnded;
}
