#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The window manager of the test display as the program's windows meet it: its name, and
// what it and the program put on a window (properties read straight from the server).
namespace window_manager {

// The name of the window manager that runs on the display, or nothing when none does.
std::optional<QString> running();

// The names of the atoms in an ATOM-list property of a window (_NET_WM_STATE, ...).
QStringList atoms(unsigned long window, const char* property);
// The 32-bit values of a property of a window (_NET_FRAME_EXTENTS, _MOTIF_WM_HINTS, ...).
std::vector<std::uint32_t> cardinals(unsigned long window, const char* property);
// Asks the window manager to minimise a window, as a task bar or pager does (ICCCM
// WM_CHANGE_STATE to IconicState).
void askToMinimise(unsigned long window);

// Openbox, started on the display for as long as the object lives, unless a window
// manager already runs there (which is then used as it is).
class Session final {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The window manager's name once it manages the display; empty when there is none.
    QString name() const { return m_name; }

private:
    std::unique_ptr<QProcess> m_openbox;
    QString m_name;
};

} // namespace window_manager
