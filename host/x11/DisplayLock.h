#pragma once

#include <QByteArray>

#include <memory>

struct xcb_connection_t;

namespace host {

// One run of the program per X display, whatever its user, folders or environment: the run
// owns a selection named for the program on its display, which the server gives to one client
// at a time and takes back the moment that client's connection goes (a run that crashed holds
// nothing). The selection is looked at and taken with the server grabbed, so that of two runs
// starting at once exactly one gets it.
class DisplayLock final {
public:
    enum class Outcome {
        Taken,         // this run holds it now, for as long as the object lives
        HeldElsewhere, // another run on this display holds it
        Unavailable,   // no display to hold it on
    };
    // Takes the selection `name` on the display named by DISPLAY; a run that has just ended
    // is given a moment to let it go.
    static std::unique_ptr<DisplayLock> take(const QByteArray& name, Outcome& outcome);
    ~DisplayLock();
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;

private:
    DisplayLock() = default;

    ::xcb_connection_t* m_connection = nullptr;
};

} // namespace host
