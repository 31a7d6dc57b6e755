#include "app/AppendGuardText.h"

#include "host/PathBytes.h"

QString appendGuardText(const host::AppendGuardFinding& found) {
    const QString where = host::displayedPath(found.path);
    using Kind = host::AppendGuardFinding::Kind;
    switch (found.kind) {
    case Kind::UnprovenPiece:
        return QStringLiteral("%1: the last %2 bytes, from byte %3 on, may be a torn capture; "
                              "left as they are")
            .arg(where)
            .arg(found.length)
            .arg(found.offset);
    case Kind::WaitingPiece:
        return QStringLiteral("%1: the last %2 bytes, from byte %3 on, are a torn capture that "
                              "cannot be cut off now; nothing is added to this file until it is")
            .arg(where)
            .arg(found.length)
            .arg(found.offset);
    case Kind::NotARecord:
        return QStringLiteral("%1 is not this program's: until it is removed, a capture cut "
                              "short by an end of the program is not taken back")
            .arg(where);
    }
    return {};
}
