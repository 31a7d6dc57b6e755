#include "host/qt/FatalAtStart.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

QtMessageHandler g_before = nullptr;
bool g_installed = false;

void duringTheStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (g_before)
            g_before(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        return;
    }
    std::fprintf(stderr, "captorix: cannot start: %s\n", qPrintable(text));
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

void endTheStartOnFatalMessages() {
    if (g_installed)
        return;
    g_before = qInstallMessageHandler(duringTheStart);
    g_installed = true;
}

void keepFatalMessagesFatal() {
    if (!g_installed)
        return;
    qInstallMessageHandler(g_before);
    g_installed = false;
}

} // namespace host
