#include "app/AppendGuardText.h"

#include "host/PathBytes.h"

QString appendGuardText(const host::AppendGuardFinding& found) {
    using Kind = host::AppendGuardFinding::Kind;
    if (found.kind == Kind::NotARecord)
        return QStringLiteral("%1 is not this program's: until it is removed, a capture cut "
                              "short by an end of the program is not taken back")
            .arg(host::displayedPath(found.path));
    const QString piece = QStringLiteral("%1: the last %2 bytes, from byte %3 on, ")
                              .arg(host::displayedPath(found.path))
                              .arg(found.length)
                              .arg(found.offset);
    return piece + (found.kind == Kind::UnprovenPiece
                        ? QStringLiteral("may be a torn capture; left as they are")
                        : QStringLiteral("are a torn capture that cannot be cut off now; nothing "
                                         "is added to this file until it is"));
}
