#include "bench/support/InProcess.h"

#include "core/Identity.h"
#include "tests/kit/ProgramRun.h"

#include <QFileInfo>

#include <cstdio>

bool InProcessProgram::prepare(char** argv) {
    runFromTemporaryCopy(argv);
    if (const auto reason = host::QtHost::prepareDisplay()) {
        std::fprintf(stderr, "%s: %s\n",
                     qPrintable(QFileInfo(QFile::decodeName(argv[0])).fileName()),
                     qPrintable(reason->reason));
        return false;
    }
    return true;
}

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

void InProcessProgram::runAsTheExecutable() {
    m_services.clipboard.onNewOwner([this] { m_window.watcher().newOwner(); });
    m_window.Timer1.start();
}

void InProcessProgram::tick() {
    m_window.watcher().tick();
    m_window.Timer1.stop();
}
