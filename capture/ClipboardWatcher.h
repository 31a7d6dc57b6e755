#pragma once

#include "capture/TickStep.h"

#include <concepts>
#include <functional>
#include <type_traits>

class CaptureView;
class TextCapture;
namespace host {
class Clipboard;
}

// The print step of a tick. It answers true when it took the clipboard's bitmap and emptied
// the clipboard itself: what the clipboard holds after that was put there while it printed,
// and is left for the next tick. A step that answers nothing never empties the clipboard.
class PrintStep final {
public:
    PrintStep() = default;
    // Any callable, as for std::function.
    template <std::invocable F> PrintStep(F step) : m_step(wrap(std::move(step))) {}

    explicit operator bool() const { return static_cast<bool>(m_step); }
    bool operator()() const { return m_step(); }

private:
    template <typename F> static std::function<bool()> wrap(F step) {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>)
            return [step = std::move(step)]() mutable {
                step();
                return false;
            };
        else
            return step;
    }

    std::function<bool()> m_step;
};

// One poll of the clipboard: new text to the text file, a bitmap saved and/or printed as
// the output option says, then the clipboard emptied.
class ClipboardWatcher final {
public:
    struct Steps {
        // Saves the clipboard's bitmap; TickEnded when a failure question ended the tick.
        std::function<TickStep()> saveBitmap;
        // Prints the clipboard's bitmap, if there is one; handles its own failures.
        PrintStep printBitmap;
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
