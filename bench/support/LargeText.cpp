#include "bench/support/LargeText.h"

#include <QRandomGenerator>

#include <algorithm>

namespace bench {

QByteArray largeText(qsizetype size, int tag) {
    static const QByteArray block = [] {
        QByteArray b(1 << 20, Qt::Uninitialized);
        QRandomGenerator random(20240);
        for (char& c : b) {
            const quint32 r = random.bounded(80u);
            c = r < 2 ? '\n' : char(' ' + r);
        }
        return b;
    }();
    QByteArray text;
    text.reserve(size);
    while (text.size() < size)
        text.append(block.constData(), std::min(block.size(), size - text.size()));
    text.replace(0, 12, QByteArray::number(tag).rightJustified(12, '0'));
    return text;
}

} // namespace bench
