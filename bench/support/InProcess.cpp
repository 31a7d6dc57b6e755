#include "bench/support/InProcess.h"

#include "app/Identity.h"

InProcessProgram::InProcessProgram()
    : m_desktop({identity::productName, QStringLiteral("captorix.lock")}),
      m_services(m_desktop.services()), m_settings(m_services.files),
      m_window(m_services, m_settings) {}
