#pragma once

#include "capture/TickStep.h"

#include <QTimer>

#include <functional>

class CaptureView;
class PollTimer;
namespace host {
class Clipboard;
}

// One poll of the clipboard, a tick: new text to the text file, a bitmap saved and/or printed
// as the output option says, then the clipboard emptied.
//
// A tick runs when the poll timer fires, and also as soon as a new owner takes the clipboard,
// as long as the poll timer runs and no tick runs: a copy is taken the moment it is made, and
// every pause of the poll timer holds as it does for its own ticks. A new owner that comes
// during a tick gets a tick of its own as soon as that one is over. The poll timer sleeps
// while nothing owns the clipboard, and polls while somebody does whom the last tick left
// there. Deliberately, a keeper that puts its entry back whenever the clipboard is emptied
// waits for the regular poll once a tick has found nothing new with it, so that it cannot
// make the program spin.
class ClipboardWatcher final {
public:
    // The steps of a tick, in order. Each tells how it ended; TickEnded ends the tick there,
    // with the clipboard as the step left it.
    struct Steps {
        // Appends a new text to the text capture file; TickEnded when a failure question
        // ended the tick.
        std::function<TickStep()> takeText;
        // Saves the clipboard's bitmap, run only when the output option saves bitmaps and
        // the clipboard offers one; TickEnded when a failure question ended the tick.
        std::function<TickStep()> saveBitmap;
        // Prints the clipboard's bitmap, if there is one, when the output option prints;
        // handles its own failures. TickEnded when it took the bitmap and emptied the
        // clipboard itself: what the clipboard holds after that was put there while it
        // printed, and is left for the next tick.
        std::function<TickStep()> printBitmap;
    };

    ClipboardWatcher(host::Clipboard& clipboard, CaptureView& view, PollTimer& pollTimer,
                     Steps steps);

    // Ticks are handled from now on; none is before.
    void begin();

    // The poll timer's tick. A tick that arrives while an earlier tick still shows its
    // question (or the naming dialog opened from it) is skipped, and run once that is over.
    void tick();
    // A new owner has taken the clipboard.
    void newOwner();
    // The output option changed: an idle clipboard is left as a tick with that option would
    // leave it.
    void optionChanged();
    bool inTick() const { return m_inTick; }

private:
    void run();
    bool poll();
    void pollTimerStarted();
    void settle();
    void tickSoon();
    bool waitsForThePoll();

    host::Clipboard& m_clipboard;
    CaptureView& m_view;
    PollTimer& m_pollTimer;
    Steps m_steps;
    // A tick as soon as control is back in the event loop.
    QTimer m_soon;
    bool m_begun = false;
    bool m_inTick = false;
    bool m_again = false;
    // The last tick met an owner and found nothing new with it.
    bool m_quiet = false;
};
