#pragma once

// The owners the CLIPBOARD selection has had, as the server reports them to an outside
// observer (XFixes): for telling, when a copy went missing, who or what took it off the
// clipboard.
#include "tests/kit/X11.h"

#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <vector>

class ClipboardOwners final {
public:
    // Watches from now on, on this process's display.
    ClipboardOwners();

    bool ok() const { return m_xfixesEvent != 0 && m_x.ok(); }
    // Takes in what the server has reported so far; each new owner's process is looked up
    // then (an owner that has ended by then has none).
    void update();
    // How many changes have been taken in: a mark for described().
    std::size_t size() const { return m_changes.size(); }
    // The changes taken in from mark `from` to mark `to`, in words, each owner named by
    // `nameOf` its process (0: none found).
    QString described(std::size_t from, std::size_t to,
                      const std::function<QString(pid_t)>& nameOf) const;

private:
    struct Change {
        int subtype;
        xcb_window_t owner;
        xcb_timestamp_t time;
        pid_t pid;
    };
    pid_t pidOf(xcb_window_t window) const;

    x11::Connection m_x;
    std::uint8_t m_xfixesEvent = 0;
    std::vector<Change> m_changes;
};
