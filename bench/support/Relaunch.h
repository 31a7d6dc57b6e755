#pragma once

namespace bench {

// The program keeps its settings file and captures beside its executable. A driver that
// runs the program's parts in process therefore runs from a copy of itself in a temporary
// folder of its own, with a private runtime folder for the instance lock. Returns in the
// copy (at once when already there); the folder goes when the copy exits normally.
void runFromTemporaryCopy(char** argv);

} // namespace bench
