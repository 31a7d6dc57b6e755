#include "info/Instructions.h"

#include "core/Identity.h"
#include "host/MessageBox.h"

#include <QStringList>

namespace info {

QString captureInstructions() {
    return QStringList{
        QStringLiteral("1. Print Active Windows- Press <Alt><Print Screen> key"),
        QStringLiteral("2. Print Full Screen- Press <Print Screen> key"),
        QStringLiteral("3. Capture Full Text Document- <Ctrl><A> then <Ctrl><C>"),
        QStringLiteral("4. Capture Selected Text- <Ctrl><C>"),
    }
        .join(QLatin1Char('\n'));
}

void showCaptureInstructions(host::MessageBox& messageBox) {
    messageBox.show(captureInstructions(), host::style::Ok, identity::productName);
}

} // namespace info
