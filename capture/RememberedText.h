#pragma once

#include <QByteArray>

// The last text taken from the clipboard, as bytes; the main window's hidden holder starts
// with its own name in it.
struct RememberedText {
    QByteArray text = QByteArrayLiteral("Text1");
};
