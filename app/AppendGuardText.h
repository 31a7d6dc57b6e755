#pragma once

#include "host/Files.h"

#include <QString>

// What the start tells in the text status box about a capture an earlier run left torn, or
// about the note of appends that it could not use.
QString appendGuardText(const host::AppendGuardFinding& found);
