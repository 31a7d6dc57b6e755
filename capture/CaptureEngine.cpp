#include "capture/CaptureEngine.h"

#include "host/Host.h"

CaptureEngine::CaptureEngine(host::Host& host, Settings& settings, CaptureView& view,
                             PollTimer& pollTimer, RememberedText& remembered, Commands commands)
    : m_textCapture(host, settings, view, remembered, m_history, pollTimer,
                    std::move(commands.chooseTextFile)),
      m_bitmapSave(host, settings, view, m_history, std::move(commands.chooseBitmapName)),
      m_bitmapPrint(host, view, pollTimer),
      m_watcher(host.clipboard, view, pollTimer, m_history,
                ClipboardWatcher::Steps{[this] { return m_textCapture.run(); },
                                        [this] { return m_bitmapSave.run(); },
                                        [this] {
                                            return m_bitmapPrint.run();
                                        }}) {}
