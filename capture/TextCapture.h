#pragma once

#include "capture/TextIntake.h"
#include "capture/TickStep.h"

#include <functional>

class CaptureHistory;
class CaptureView;
class PollTimer;
class Settings;
class RememberedText;
namespace host {
struct Host;
}

// Appends every new clipboard text to the text capture file, followed by CR LF.
class TextCapture final {
public:
    // chooseTextFile: the command that picks another text capture file, opened from the
    // failure question; true when a file was chosen.
    TextCapture(host::Host& host, Settings& settings, CaptureView& view, RememberedText& remembered,
                CaptureHistory& history, PollTimer& pollTimer,
                std::function<bool()> chooseTextFile);

    // Captured when the clipboard's text was new and is in the file now.
    TickStep run();

private:
    TextIntake newIntake();
    // Whether the clipboard offers a text.
    bool offered();
    // Takes the clipboard's text in; false when there is none to take now.
    bool takeIn(TextIntake& intake);
    // Puts the text taken in into the file; false when that failed.
    bool write(TextIntake& intake);
    enum class Outcome { Nothing, Known, Written, NotWritten };
    // Takes the text in and, when it is new, puts it into the file, where the window need not
    // wait for it.
    Outcome takeInAndWrite(TextIntake& intake);
    void captured(TextIntake& intake);
    TickStep failed();

    host::Host& m_host;
    Settings& m_settings;
    CaptureView& m_view;
    RememberedText& m_remembered;
    CaptureHistory& m_history;
    PollTimer& m_pollTimer;
    std::function<bool()> m_chooseTextFile;
};
