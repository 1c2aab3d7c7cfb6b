/*
 * Listens on its own X connection for windows created on the root, attaches a damage object to
 * each, and reports the first damage event from one of them. open() must succeed first, as the
 * other methods use its connection, root window and event code. Then reset() starts a new
 * measurement and waitForFirstPaint() runs takeEvents() until something is drawn. The list of
 * damage ids ties these together: takeEvents() fills it and reset() empties it.
 */
#include "WindowDamageWatcher.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>

WindowDamageWatcher::~WindowDamageWatcher()
{
    // xcb_connect() returns an object even when it fails, and that one has to be released too; the
    // pointer is null only if open() never ran.
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool WindowDamageWatcher::open(const QString &display)
{
    int screenNumber = 0;
    m_connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        m_error = QStringLiteral("no connection to the X display %1").arg(display);
        return false;
    }
    const xcb_query_extension_reply_t *damage =
        xcb_get_extension_data(m_connection, &xcb_damage_id);
    if (!damage || !damage->present) {
        m_error = QStringLiteral("the X display has no DAMAGE extension");
        return false;
    }
    // The server assigns each extension its event codes at run time, so the code to compare with
    // is the extension's first event plus the offset of the notify event.
    m_damageNotify = damage->first_event + XCB_DAMAGE_NOTIFY;
    // The extension takes requests only once its version is agreed.
    std::free(xcb_damage_query_version_reply(
        m_connection,
        xcb_damage_query_version(m_connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    // Every window made on the root, a program's top-level windows among them.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t selected =
        xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    // The check waits for the server's answer, so on success the event selection is in force
    // before open() returns and before a program is started.
    if (xcb_generic_error_t *e = xcb_request_check(m_connection, selected)) {
        std::free(e);
        m_error = QStringLiteral("cannot watch the X display's root window");
        return false;
    }
    return true;
}

void WindowDamageWatcher::reset()
{
    for (const std::uint32_t damage : m_damages)
        xcb_damage_destroy(m_connection, damage);
    m_damages.clear();
    // A round trip: whatever the server sent about earlier windows is here, and dropped.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
        std::free(event);
}

bool WindowDamageWatcher::takeEvents()
{
    bool drawn = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The top bit only marks an event sent by another client; masked off, the code compares
        // equal either way. An error has type 0 and matches neither branch.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (created->parent == m_root) {
                // Made before the program can map or draw it, so no drawing is missed. An
                // input-only window answers with an error, which is dropped with the rest.
                const std::uint32_t damage = xcb_generate_id(m_connection);
                xcb_damage_create(m_connection, damage, created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                m_damages.push_back(damage);
            }
        } else if (type == m_damageNotify) {
            const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            if (std::find(m_damages.begin(), m_damages.end(), notify->damage) != m_damages.end())
                drawn = true;
        }
        std::free(event);
    }
    // The damage requests may still be in the output buffer; unsent, they would bring no events
    // while the caller sleeps in poll().
    xcb_flush(m_connection);
    return drawn;
}

bool WindowDamageWatcher::waitForFirstPaint(const QDeadlineTimer &deadline)
{
    // Events are taken before sleeping because xcb may already have read some into its own queue,
    // where poll() on the socket cannot see them.
    while (!takeEvents()) {
        if (deadline.hasExpired() || xcb_connection_has_error(m_connection))
            return false;
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        poll(&fd, 1, int(std::min<qint64>(deadline.remainingTime(), 100)));
    }
    return true;
}
