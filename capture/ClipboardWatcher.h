#pragma once

#include "capture/TickStep.h"

#include <functional>

class CaptureView;
class TextCapture;
namespace host {
class Clipboard;
}

// One poll of the clipboard: new text to the text file, a bitmap saved and/or printed as
// the output option says, then the clipboard emptied.
class ClipboardWatcher final {
public:
    struct Steps {
        // Saves the clipboard's bitmap; TickEnded when a failure question ended the tick.
        std::function<TickStep()> saveBitmap;
        // Prints the clipboard's bitmap, if there is one; handles its own failures. True when
        // it took the bitmap and emptied the clipboard itself: what the clipboard holds after
        // that was put there while it printed, and is left for the next tick.
        std::function<bool()> printBitmap;
    };

    ClipboardWatcher(host::Clipboard& clipboard, CaptureView& view, TextCapture& text, Steps steps);

    // The poll timer's tick. A tick that arrives while an earlier tick still shows its
    // question (or the naming dialog opened from it) is skipped.
    void tick();
    bool inTick() const { return m_inTick; }

private:
    void poll();

    host::Clipboard& m_clipboard;
    CaptureView& m_view;
    TextCapture& m_text;
    Steps m_steps;
    bool m_inTick = false;
};
