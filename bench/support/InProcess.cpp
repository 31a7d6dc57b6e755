#include "bench/support/InProcess.h"

#include "app/shared/Identity.h"

InProcessProgram::InProcessProgram()
    : m_desktop({identity::productName, QStringLiteral("captorix.lock")}),
      m_services(m_desktop.services()), m_settings(m_services.files),
      m_window(m_services, m_settings) {}

bool InProcessProgram::start() {
    if (!m_window.startfrm_Load())
        return false;
    m_services.clipboard.onNewOwner({});
    m_window.Timer1.stop();
    return true;
}

void InProcessProgram::tick() {
    m_window.watcher().tick();
    m_window.Timer1.stop();
}
