#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// File names are bytes. Names in UTF-8 become their text; each byte that is not part of
// valid UTF-8 becomes the code point U+DC00 + byte (U+DC80 to U+DCFF, which no valid UTF-8
// text can hold) and turns back into that same byte, so that any name the file system holds
// survives the way through a QString and back unchanged.
namespace host {

// A name as the file system or the settings file holds it, as text.
QString pathFromBytes(QByteArrayView bytes);
// The bytes a name stands for: the inverse of pathFromBytes.
QByteArray pathToBytes(const QString& path);
// The text for a person to read: each byte that was not UTF-8 shows as U+FFFD.
QString displayedPath(const QString& path);

} // namespace host
