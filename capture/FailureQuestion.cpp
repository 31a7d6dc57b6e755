#include "capture/FailureQuestion.h"

#include "capture/CaptureView.h"
#include "core/Identity.h"
#include "host/Host.h"

void askToRetry(host::Host& host, CaptureView& view, const QString& question) {
    view.restoreWindow();
    const int reply =
        host.messageBox.show(question, host::style::YesNoQuestion, identity::productName);
    if (reply == host::answer::No)
        host.program.endNow();
}
