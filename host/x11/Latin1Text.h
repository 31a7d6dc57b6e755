#pragma once

#include <QByteArray>

namespace host {

// Text an X11 owner delivers as STRING is ISO Latin-1 by the X11 conventions; the program
// keeps its texts as UTF-8. Every byte stands for the character of that number: ASCII
// stays as it is, each byte from 0x80 becomes two bytes.
QByteArray latin1ToUtf8(const QByteArray& latin1);

} // namespace host
