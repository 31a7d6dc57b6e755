#pragma once

#include <QByteArray>

namespace host {

// Where a run keeps its settings and, by default, its captures.
//
// A program folder the user can write (the build, a folder of the user's own, a portable
// install) holds both, beside the program. An installed program (in a prefix's bin, with the
// prefix's share/captorix beside it), whoever runs it, and a program folder the user cannot
// write leave the settings to the user's configuration folder for the program, created when
// missing, and the captures to the user's documents folder, or home when there is none.
struct ProgramPlaces {
    QByteArray settings;
    QByteArray captures;
};

// For the program folder as the file system names it (without a trailing separator).
ProgramPlaces programPlaces(const QByteArray& programFolder);

} // namespace host
