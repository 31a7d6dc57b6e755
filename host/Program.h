#pragma once

#include <QString>

namespace host {

// The running program as the host sees it.
class Program {
public:
    virtual ~Program() = default;

    // Folder of the program file, as reported by the host (may end in a separator).
    virtual QString folder() = 0;
    // Whether another instance of the program already runs for this user.
    virtual bool previousInstance() = 0;
    // End the program at once: no question, no clean-up code. Never returns.
    [[noreturn]] virtual void endNow() = 0;
};

} // namespace host
