#include "tests/kit/ClipboardOwners.h"

#include <QStringList>

#include <xcb/xfixes.h>

#include <algorithm>

ClipboardOwners::ClipboardOwners() {
    if (!m_x.ok())
        return;
    xcb_connection_t* c = m_x.get();
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const x11::Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    if (!xfixes || !xfixes->present || !version)
        return;
    xcb_xfixes_select_selection_input(c, m_x.root(), m_x.atom("CLIPBOARD"),
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Once the server has taken the selection in, every change after this is reported.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    m_xfixesEvent = xfixes->first_event;
}

void ClipboardOwners::update() {
    if (!ok())
        return;
    xcb_connection_t* c = m_x.get();
    std::vector<Change> fresh;
    while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        if ((event->response_type & 0x7f) != m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY)
            continue;
        const auto& n = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(*event);
        fresh.push_back({n.subtype, n.owner, n.selection_timestamp, false});
    }
    // Looked at after the events are in: the answers come behind them.
    for (Change& change : fresh) {
        if (change.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
            change.owner != XCB_NONE)
            change.stays =
                x11::Reply<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes_reply(
                    c, xcb_get_window_attributes(c, change.owner), nullptr)) != nullptr;
        m_changes.push_back(change);
    }
}

QString ClipboardOwners::described(std::size_t from, std::size_t to) const {
    QStringList words;
    for (std::size_t i = from; i < std::min(to, m_changes.size()); ++i) {
        const Change& c = m_changes[i];
        const QString at = QStringLiteral(" at %1").arg(c.time);
        if (c.subtype == XCB_XFIXES_SELECTION_EVENT_SELECTION_WINDOW_DESTROY)
            words << QStringLiteral("its owner's window destroyed") + at;
        else if (c.subtype == XCB_XFIXES_SELECTION_EVENT_SELECTION_CLIENT_CLOSE)
            words << QStringLiteral("its owner disconnected") + at;
        else if (c.owner == XCB_NONE)
            words << QStringLiteral("emptied") + at;
        else
            words << QStringLiteral("taken by window 0x%1 (%2)")
                             .arg(c.owner, 0, 16)
                             .arg(c.stays ? QStringLiteral("still there")
                                          : QStringLiteral("since gone")) +
                         at;
    }
    return words.isEmpty() ? QStringLiteral("no change") : words.join(QStringLiteral("; "));
}
