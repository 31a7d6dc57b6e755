#include "utilities/BitmapNameRules.h"

namespace bitmap_name {

QString withoutExtension(const QString& name) {
    const QString shortened = name.left(qMax<qsizetype>(0, name.size() - 3));
    return shortened.endsWith(QLatin1Char('.')) ? shortened.chopped(1) : name;
}

Checked check(const QString& name) {
    Checked result{withoutExtension(name), Verdict::Passed};
    const QString& candidate = result.candidate;
    if (!candidate.isEmpty() && candidate.back() >= QLatin1Char('0') &&
        candidate.back() <= QLatin1Char('9')) {
        result.verdict = Verdict::EndsInDigit;
        return result;
    }
    // Walk back from the last character, counting the folder separator that ends the
    // walk: more than seven means a stem of more than six characters.
    int count = 0;
    for (qsizetype i = candidate.size() - 1; i >= 0; --i) {
        if (++count > 7) {
            result.verdict = Verdict::TooLong;
            break;
        }
        if (candidate.at(i) == QLatin1Char('/'))
            break;
    }
    return result;
}

} // namespace bitmap_name
