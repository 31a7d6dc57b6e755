#pragma once

namespace host {

// Qt ends the program with abort() when it cannot bring up its platform while the
// application object is made: the X display gone between the program's own look and Qt's
// connection, or no platform plugin to be loaded. Between these two calls such a fatal
// message ends the start as any other start that cannot go on: the message on standard
// error and exit status 1, no abort and no core. So does a crash inside Qt's platform start
// once the X display has gone away (its xcb code reads replies that never came); any other
// crash stays one.
void endTheStartOnFatalMessages();
// Qt's own handling of fatal messages again, for the rest of the run.
void keepFatalMessagesFatal();

} // namespace host
