#pragma once

#include <QString>

// The program's identity: fixed texts that do not follow the name the executable was
// started under.
namespace identity {

inline const QString productName = QStringLiteral("CAPTORIX");
inline const QString versionText = QStringLiteral(" Ver. 6.20");
inline const QString programFileName = QStringLiteral("CPTX3162.EXE");
// The program file name less its last three characters, dot included: "CPTX3162.".
inline const QString programBaseName = programFileName.left(programFileName.size() - 3);

} // namespace identity
