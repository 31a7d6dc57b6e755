#include "utilities/BitmapNameRules.h"

#include "core/BitmapGroup.h"
#include "core/NameCharacters.h"

namespace bitmap_name {

Checked check(const QString& name) {
    Checked result{bitmap_group::withoutExtension(name), Verdict::Passed};
    const QString& candidate = result.candidate;
    if (!candidate.isEmpty() && candidate.back() >= QLatin1Char('0') &&
        candidate.back() <= QLatin1Char('9')) {
        result.verdict = Verdict::EndsInDigit;
        return result;
    }
    // Walk back from the last character, counting the folder separator that ends the
    // walk: more than seven means a stem of more than six characters.
    int count = 0;
    for (qsizetype end = candidate.size(); end > 0;) {
        if (++count > 7) {
            result.verdict = Verdict::TooLong;
            break;
        }
        end = name_characters::previousBoundary(candidate, end);
        if (candidate.at(end) == QLatin1Char('/'))
            break;
    }
    return result;
}

} // namespace bitmap_name
