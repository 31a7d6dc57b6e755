#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace bench {

// What came of a burst of distinct texts: the captures (lines of a text file, items of a
// history, oldest first) held against the texts in the order they were copied.
struct BurstScore {
    int captured = 0;   // texts of the burst seen at least once
    int doubled = 0;    // captures that repeat a text seen before
    int outOfOrder = 0; // captures of a text copied before that of an earlier capture
    int foreign = 0;    // captures that are none of the texts

    // Everything that is not "captured, in order, once".
    int disorder() const { return doubled + outOfOrder + foreign; }
    QJsonObject json() const;
};

BurstScore scoreBurst(const QList<QByteArray>& texts, const QList<QByteArray>& captures);

// The lines of a text file as the program writes it, each followed by CR LF.
QList<QByteArray> captureLines(const QByteArray& content);

} // namespace bench
