// The naming rules of the bitmap command over any name, against the rules as the user is
// told them, put another way: a dot and three characters at the end come off; a name whose
// last character is a digit is refused for it; otherwise the part after the last folder
// separator may have six characters at most (a name without a separator, seven).
#include "core/BitmapGroup.h"
#include "utilities/BitmapNameRules.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& name) {
    std::fprintf(stderr, "bitmap name rules: %s for \"%s\"\n", what, qPrintable(name));
    std::abort();
}

// The rules count whole characters (code points), not UTF-16 code units.
QList<uint> characters(const QString& text) {
    return text.toUcs4();
}

QString fromCharacters(const QList<uint>& chars) {
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size());
}

// The dot four characters from the end, with what follows it, comes off; a name of three
// characters or fewer has no room for an extension.
QString expectedCandidate(const QString& name) {
    const QList<uint> chars = characters(name);
    const qsizetype n = chars.size();
    return n >= 4 && chars.at(n - 4) == uint('.') ? fromCharacters(chars.first(n - 4)) : name;
}

bitmap_name::Verdict expectedVerdict(const QString& candidate) {
    if (!candidate.isEmpty() && candidate.back() >= QLatin1Char('0') &&
        candidate.back() <= QLatin1Char('9'))
        return bitmap_name::Verdict::EndsInDigit;
    const QList<uint> chars = characters(candidate);
    const qsizetype separator = chars.lastIndexOf(uint('/'));
    const qsizetype stem = chars.size() - 1 - separator;
    const bool tooLong = separator >= 0 ? stem > 6 : chars.size() > 7;
    return tooLong ? bitmap_name::Verdict::TooLong : bitmap_name::Verdict::Passed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const bitmap_name::Checked checked = bitmap_name::check(name);
    if (checked.candidate != bitmap_group::withoutExtension(name))
        fail("check and withoutExtension differ", name);
    if (checked.candidate != expectedCandidate(name))
        fail("the extension was not taken off as the rule says", name);
    if (checked.verdict != expectedVerdict(checked.candidate))
        fail("the verdict differs from the rule", name);
    return 0;
}
