#pragma once

#include "capture/CaptureHistory.h"
#include "capture/TickStep.h"

#include <QTimer>

#include <functional>

class CaptureView;
class PollTimer;
namespace host {
class Clipboard;
}

// One poll of the clipboard, a tick: new text to the text file, a bitmap saved and/or printed
// as the output option says, then the clipboard emptied of what was captured.
//
// A tick takes one copy (one owner's content) off the clipboard's queue of copies, the oldest
// first. It runs when the poll timer fires, and also as soon as a copy has been read, as long
// as the poll timer runs and no tick runs; a copy that comes during a tick (also while its
// question is open) gets a tick of its own as soon as that one is over, and so on until none
// waits. The poll timer sleeps while no copy waits.
//
// Deliberately, the clipboard is emptied only of a copy that was captured, or whose text is the
// one captured last (copied twice: written once, emptied as usual). A copy that was not
// captured (nothing in it the program takes, a picture that cannot be decoded, a text that
// could not be written anywhere) is left on the clipboard, to be pasted. So is what a
// clipboard keeper puts back the moment the clipboard has been emptied: an entry it holds is
// one it took from the clipboard, so one the program has captured, and it is not captured
// again (emptied, the keeper would only put it back again); after the emptying at the start it
// is what the clipboard held before the start, which is never captured. A copy of a program
// that puts anything new there is captured like any other.
class ClipboardWatcher final {
public:
    // The steps of a tick, in order. Each tells how it ended; TickEnded ends the tick there,
    // with the copy kept for the next tick, Refused with the copy left on the clipboard.
    struct Steps {
        // Appends a new text to the text capture file.
        std::function<TickStep()> takeText;
        // Saves the clipboard's bitmap, run only when the output option saves bitmaps and
        // the clipboard offers one.
        std::function<TickStep()> saveBitmap;
        // Prints the clipboard's bitmap, if there is one, when the output option prints;
        // handles its own failures. Refused when it could not: the picture stays on the
        // clipboard then, also when it has been saved.
        std::function<TickStep()> printBitmap;
    };

    // `history` holds what the captures held; the text step notes its texts there, the
    // watcher the pictures.
    ClipboardWatcher(host::Clipboard& clipboard, CaptureView& view, PollTimer& pollTimer,
                     CaptureHistory& history, Steps steps);

    // Ticks are handled from now on; none is before.
    void begin();

    // The poll timer's tick. A tick that arrives while an earlier tick still shows its
    // question (or the naming dialog opened from it) is skipped, and run once that is over.
    void tick();
    // A copy has been read and waits.
    void newOwner();
    // The output option changed: an idle clipboard is left as a tick with that option would
    // leave it.
    void optionChanged();
    bool inTick() const { return m_inTick; }

private:
    void run();
    void poll();
    // Ends the round, its copy emptied from the clipboard or left there.
    void endRound(bool empty);
    // Notes what the round's copy holds as known.
    void noteWhatItHolds();
    // Whether the round's copy holds nothing but what earlier captures, or a keeper before the
    // start, held.
    bool holdsOnlyKnown();
    void pollTimerStarted();
    void settle();
    void tickSoon();

    host::Clipboard& m_clipboard;
    CaptureView& m_view;
    PollTimer& m_pollTimer;
    Steps m_steps;
    // A tick as soon as control is back in the event loop.
    QTimer m_soon;
    bool m_begun = false;
    bool m_inTick = false;
    bool m_again = false;
    CaptureHistory& m_history;
};
