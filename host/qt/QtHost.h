#pragma once

#include "host/Host.h"

#include <QString>

#include <memory>
#include <optional>

namespace host {

// The desktop host: owns one of each service and hands them out as a Host.
class QtHost final {
public:
    struct Config {
        QString defaultTitle;
        QString lockName;
    };
    // Once the application object exists. Without the X11 clipboard (Qt came up on another
    // platform, or the clipboard cannot be read) ends the program as prepareDisplay's reasons
    // do: the reason on standard error, status 1.
    explicit QtHost(const Config& config);
    ~QtHost();
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

    Host services();

    // Why the program cannot start on this display.
    struct DisplayRefusal {
        QString reason;
        // A Wayland session without XWayland: the desktop, which a start from its menu
        // leaves no standard error to read on, is to be told as well.
        bool waylandWithoutXWayland = false;
    };
    // Before the application object exists: pick the platform this program needs (X11,
    // also under Wayland through XWayland) and say why it cannot start, if it cannot: no
    // DISPLAY, another platform asked for (QT_QPA_PLATFORM), a display that does not answer.
    // Until a QtHost is made, a platform Qt cannot bring up after all ends the program
    // with its reason and status 1.
    static std::optional<DisplayRefusal> prepareDisplay();

private:
    struct Services;
    std::unique_ptr<Services> m_services;
};

} // namespace host
