#include "bench/support/BurstScore.h"

#include <QHash>

#include <algorithm>

namespace bench {

QJsonObject BurstScore::json() const {
    return {{QStringLiteral("captured"), captured},
            {QStringLiteral("doubled"), doubled},
            {QStringLiteral("out_of_order"), outOfOrder},
            {QStringLiteral("foreign"), foreign}};
}

BurstScore scoreBurst(const QList<QByteArray>& texts, const QList<QByteArray>& captures) {
    QHash<QByteArray, int> index;
    for (int i = 0; i < texts.size(); ++i)
        index.insert(texts[i], i);
    BurstScore s;
    QList<bool> seen(texts.size(), false);
    int latest = -1;
    for (const QByteArray& capture : captures) {
        const auto found = index.constFind(capture);
        if (found == index.constEnd()) {
            ++s.foreign;
            continue;
        }
        if (seen[*found]) {
            ++s.doubled;
            continue;
        }
        seen[*found] = true;
        ++s.captured;
        if (*found < latest)
            ++s.outOfOrder;
        latest = std::max(latest, *found);
    }
    return s;
}

QList<QByteArray> captureLines(const QByteArray& content) {
    QList<QByteArray> lines = content.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

} // namespace bench
