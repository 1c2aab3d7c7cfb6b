#pragma once

#include "link/Exchange.h"
#include "link/LinkSettings.h"
#include "link/SerialLink.h"

#include <functional>

class QWidget;

// The port a window talks through, set up alike in the main window and in every command
// window: made by the factory as the window's child "MSComm1", with the window's exchange. A
// time-out shows "Communication Error.", a lost device and a port that would not open say so,
// each over the window.
class WindowPort
{
public:
    // What the window does besides: before the lost device is reported, and after the
    // time-out's message has been closed.
    struct Hooks
    {
        std::function<void()> beforeLostMessage;
        std::function<void()> afterTimeoutMessage;
    };

    explicit WindowPort(QWidget *window, Hooks hooks = {});

    SerialLink &port() const { return *m_port; }
    Exchange &exchange() const { return *m_exchange; }

    // Whether a time-out shows "Communication Error." (it does unless told otherwise): a window
    // that retries its requests says once what came of them instead, and one that polls shows a
    // missed reply as a gap.
    void setTimeoutMessageShown(bool shown) { m_timeoutMessageShown = shown; }

    // Opens the port with the settings' number and line; false after saying why it would not.
    bool open(const LinkSettings &settings, int inBufferSize = SerialLink::DefaultInBufferSize);

private:
    QWidget *m_window;
    SerialLink *m_port;
    Exchange *m_exchange;
    bool m_timeoutMessageShown = true;
};
