#pragma once

// The owners the CLIPBOARD selection has had, as the server reports them to an outside
// observer (XFixes): for telling, when a copy went missing, who or what took it off the
// clipboard.
#include "tests/kit/X11.h"

#include <QString>

#include <cstddef>
#include <vector>

class ClipboardOwners final {
public:
    // Watches from now on, on this process's display.
    ClipboardOwners();

    bool ok() const { return m_xfixesEvent != 0 && m_x.ok(); }
    // Takes in what the server has reported so far; whether each new owner's window is still
    // there is looked at then (a copier that has lost the clipboard has ended by then, a
    // clipboard manager's window stays).
    void update();
    // How many changes have been taken in: a mark for described().
    std::size_t size() const { return m_changes.size(); }
    // The changes taken in from mark `from` to mark `to`, in words.
    QString described(std::size_t from, std::size_t to) const;

private:
    struct Change {
        int subtype;
        xcb_window_t owner;
        xcb_timestamp_t time;
        bool stays;
    };

    x11::Connection m_x;
    std::uint8_t m_xfixesEvent = 0;
    std::vector<Change> m_changes;
};
