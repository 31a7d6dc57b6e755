#pragma once

#include <QString>

namespace host {
class MessageBox;
}

namespace info {

// The capture keys, one line each, joined by line feeds.
QString captureInstructions();

// A click on the program icon in the main window: the capture keys in a message box
// with an OK button only, until it is closed.
void showCaptureInstructions(host::MessageBox& messageBox);

} // namespace info
