#pragma once

#include "capture/BitmapPrint.h"
#include "capture/BitmapSave.h"
#include "capture/CaptureHistory.h"
#include "capture/ClipboardWatcher.h"
#include "capture/TextCapture.h"

#include <functional>

class CaptureView;
class PollTimer;
class RememberedText;
class Settings;
namespace host {
struct Host;
}

// The capture engine: the clipboard watcher and the three steps of its tick (the text to
// the text file, the bitmap to its numbered file, the bitmap to the printer), built and
// wired once. The main window owns it, and gives it the poll timer, the remembered text
// and the two naming commands a failure question opens.
class CaptureEngine final {
public:
    struct Commands {
        // Picks another text capture file; true when a file was chosen.
        std::function<bool()> chooseTextFile;
        // Picks another bitmap base name.
        std::function<void()> chooseBitmapName;
    };

    CaptureEngine(host::Host& host, Settings& settings, CaptureView& view, PollTimer& pollTimer,
                  RememberedText& remembered, Commands commands);
    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    ClipboardWatcher& watcher() { return m_watcher; }
    BitmapPrint& printing() { return m_bitmapPrint; }

private:
    CaptureHistory m_history;
    TextCapture m_textCapture;
    BitmapSave m_bitmapSave;
    BitmapPrint m_bitmapPrint;
    ClipboardWatcher m_watcher;
};
