#include "tests/support/WindowManager.h"

#include "tests/kit/ProgramRun.h"
#include "tests/kit/X11.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>

namespace window_manager {
namespace {

using x11::Reply;

// One connection of its own for each question: the answers come straight from the server.
struct Connection {
    x11::Connection x;
    xcb_connection_t* c = x.get();
    bool ok() const { return x.ok(); }
    xcb_window_t root() const { return x.root(); }
    xcb_atom_t atom(const char* name) const { return x.atom(name); }
    QString name(xcb_atom_t atom) const {
        const Reply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
        return reply ? QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                           xcb_get_atom_name_name_length(reply.get()))
                     : QString();
    }
    Reply<xcb_get_property_reply_t> property(xcb_window_t window, const char* name) const {
        return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            nullptr));
    }
    std::vector<std::uint32_t> values(xcb_window_t window, const char* name) const {
        const auto reply = property(window, name);
        if (!reply || reply->format != 32)
            return {};
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return {data, data + xcb_get_property_value_length(reply.get()) / 4};
    }
};

} // namespace

std::optional<QString> running() {
    Connection x;
    if (!x.ok())
        return std::nullopt;
    const std::vector<std::uint32_t> check = x.values(x.root(), "_NET_SUPPORTING_WM_CHECK");
    if (check.empty())
        return std::nullopt;
    // A window manager that ended may leave the root's property behind: the window it
    // names must exist and name itself.
    const std::vector<std::uint32_t> self = x.values(check.front(), "_NET_SUPPORTING_WM_CHECK");
    if (self.empty() || self.front() != check.front())
        return std::nullopt;
    const auto name = x.property(check.front(), "_NET_WM_NAME");
    if (!name)
        return QString();
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                             xcb_get_property_value_length(name.get()));
}

QStringList atoms(unsigned long window, const char* property) {
    Connection x;
    QStringList names;
    if (!x.ok())
        return names;
    for (const std::uint32_t atom : x.values(static_cast<xcb_window_t>(window), property))
        names << x.name(atom);
    return names;
}

std::vector<std::uint32_t> cardinals(unsigned long window, const char* property) {
    Connection x;
    return x.ok() ? x.values(static_cast<xcb_window_t>(window), property)
                  : std::vector<std::uint32_t>{};
}

void askToMinimise(unsigned long window) {
    Connection x;
    if (!x.ok())
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = x.atom("WM_CHANGE_STATE");
    event.data.data32[0] = 3; // IconicState
    xcb_send_event(x.c, 0, x.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(x.c);
    std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
}

namespace {

// Whether the window manager has taken a window of ours under its care: a window manager
// may announce itself before it handles the first window, so a test window is mapped and
// watched until the manager gives it a WM_STATE. Openbox can take the map request in during
// its start and then sit waiting for the next event: a property of the root window is
// touched now and then to give it one.
bool managesNewWindows() {
    Connection x;
    if (!x.ok())
        return false;
    const xcb_screen_t* screen = &x.x.screen();
    const xcb_window_t probe = xcb_generate_id(x.c);
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(x.c, probe);
    xcb_flush(x.c);
    bool managed = false;
    QElapsedTimer waited;
    waited.start();
    const xcb_atom_t nudge = x.atom("CAPTORIX_TEST_NUDGE");
    std::uint32_t count = 0;
    while (!managed && waited.elapsed() < 10000) {
        managed = !x.values(probe, "WM_STATE").empty();
        if (managed)
            break;
        ++count;
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, screen->root, nudge, XCB_ATOM_CARDINAL, 32,
                            1, &count);
        xcb_flush(x.c);
        QThread::msleep(20);
    }
    xcb_delete_property(x.c, screen->root, nudge);
    xcb_destroy_window(x.c, probe);
    xcb_flush(x.c);
    return managed;
}

} // namespace

Session::Session() {
    if (const std::optional<QString> name = running()) {
        m_name = *name;
        return;
    }
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty())
        return;
    m_openbox = std::make_unique<QProcess>();
    m_openbox->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_openbox->setStandardInputFile(QProcess::nullDevice());
    m_openbox->setStandardOutputFile(QProcess::nullDevice());
    m_openbox->start(openbox, {QStringLiteral("--sm-disable")});
    if (!m_openbox->waitForStarted(5000))
        return;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        if (const std::optional<QString> name = running()) {
            if (managesNewWindows())
                m_name = *name;
            return;
        }
        QThread::msleep(20);
    }
}

Session::~Session() {
    if (m_openbox)
        endProcess(*m_openbox, 5000);
}

} // namespace window_manager
