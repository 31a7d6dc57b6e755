#pragma once

#include <QString>

#include <functional>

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
    // Runs `work` to its end where the window need not wait for it, and returns once it has
    // ended, raising what it raised. Meanwhile the window goes on painting and hearing from
    // the clipboard, but the user's input waits: nothing the user asks for runs in the
    // middle of it. The program's end waits for it. Here: on the spot.
    virtual void runAside(const std::function<void()>& work) { work(); }
    // End the program at once: no question, no clean-up code. Never returns.
    [[noreturn]] virtual void endNow() = 0;
};

} // namespace host
