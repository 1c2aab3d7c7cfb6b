#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <cstdint>
#include <vector>

struct xcb_connection_t;

// Watches an X display from outside for the first drawing into a newly made top-level window:
// the moment the server holds a program's first painted content, the same event for any
// program and with nothing asked of it. Uses the X DAMAGE extension.
class WindowDamageWatcher
{
public:
    WindowDamageWatcher() = default;
    ~WindowDamageWatcher();
    WindowDamageWatcher(const WindowDamageWatcher &) = delete;
    WindowDamageWatcher &operator=(const WindowDamageWatcher &) = delete;

    // Connects to `display` (":N"); false, with `error()` saying why, when it cannot.
    bool open(const QString &display);
    QString error() const { return m_error; }
    // Forgets the windows seen so far: only a window made after this call counts.
    void reset();
    // Waits until a window made since `reset()` is drawn into; false when `deadline` comes
    // first.
    bool waitForFirstPaint(const QDeadlineTimer &deadline);

private:
    // Handles the events the server has sent; true once one says a watched window was drawn.
    bool takeEvents();

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint8_t m_damageNotify = 0;
    std::vector<std::uint32_t> m_damages; // one per window made since reset()
    QString m_error;
};
