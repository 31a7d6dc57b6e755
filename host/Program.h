#pragma once

#include <QString>

namespace host {

// The running program as the host sees it.
class Program {
public:
    virtual ~Program() = default;

    // Folder of the program file, as reported by the host (may end in a separator).
    virtual QString folder() = 0;
    // Where the settings file and the program's own records live: the program folder when
    // the user can write it, otherwise a folder of the user's own for them.
    virtual QString settingsFolder() = 0;
    // Where captures go unless the user chooses otherwise: the program folder when the user
    // can write it, otherwise a folder of the user's own (documents, or home).
    virtual QString capturesFolder() = 0;
    // Whether another instance of the program already runs for this user, or with the same
    // settings folder.
    virtual bool previousInstance() = 0;
    // End the program at once: no question, no clean-up code. Never returns.
    [[noreturn]] virtual void endNow() = 0;
};

} // namespace host
