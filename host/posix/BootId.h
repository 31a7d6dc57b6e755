#pragma once

#include <QByteArray>

namespace host {

// What tells this run of the system apart from earlier ones: the same while the machine runs,
// another after every start of it (so after a power cut). 16 bytes; all zeros where the system
// does not tell, which is the same as no other.
QByteArray thisBoot();

// Whether `boot` is known and is this run of the system's (`current`).
bool sameBoot(const QByteArray& boot, const QByteArray& current);

} // namespace host
