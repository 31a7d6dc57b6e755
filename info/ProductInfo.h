#pragma once

#include <QString>

// Product information shown by the about box and the main window: the publisher's details
// and the notice line, kept in this one place.
namespace product_info {

// One line under the heading of the about box.
inline const QString notice = QStringLiteral("Capture to file and printer");
// The publisher's name, large in the about box.
inline const QString publisherName = QStringLiteral("Larkhaven");
// The publisher's short name, for small spaces such as the main window (`Label5` holds
// 57 pixels of the main window's bold 8.25-point face).
inline const QString publisherShortName = QStringLiteral("Lark SW");
// The publisher's postal address, one line each.
inline const QString address = QStringLiteral("Larkhaven Software\n27 Tanner Row\nEastmere 4062");
// When and where the publisher answers questions.
inline const QString support =
    QStringLiteral("Support: Monday to Friday\n9:00 to 17:00\nPhone 0555 316 2620");

} // namespace product_info
