#pragma once

#include "capture/TickStep.h"

#include <QString>

#include <functional>

class CaptureHistory;
class CaptureView;
class Settings;
namespace host {
struct Host;
}

// Saves the clipboard's bitmap as the next file of the numbered group: base name, number
// 1 to 99, ".BMP". Asks before an existing file is replaced; a file that cannot be written
// leads to the retry question.
class BitmapSave final {
public:
    // chooseBitmapName: the command that picks another bitmap base name, opened from the
    // failure question. The history is given the key of each picture saved.
    BitmapSave(host::Host& host, Settings& settings, CaptureView& view, CaptureHistory& history,
               std::function<void()> chooseBitmapName);

    TickStep run();

private:
    QString currentFile() const;
    void advanceCounter();
    TickStep failed();

    host::Host& m_host;
    Settings& m_settings;
    CaptureView& m_view;
    CaptureHistory& m_history;
    std::function<void()> m_chooseBitmapName;
};
