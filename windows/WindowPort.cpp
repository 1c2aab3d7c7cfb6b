/*
 * Gives a window its serial port and an exchange over it, and turns their failures into message
 * boxes. Construction creates both and connects the timeout and port-loss signals; open() then
 * configures and opens the port.
 */
#include "windows/WindowPort.h"

#include "link/SerialLinkFactory.h"
#include "windows/Messages.h"

#include <QWidget>

WindowPort::WindowPort(QWidget *window, Hooks hooks) : m_window(window)
{
    // release() gives up the factory's ownership; setParent() then makes the window delete the
    // port.
    m_port = SerialLinkFactory::create().release();
    m_port->setParent(window);
    m_port->setObjectName(QStringLiteral("MSComm1"));
    m_exchange = new Exchange(*m_port, window);

    // The handler captures `this`, so the WindowPort must stay at its address while this
    // connection lasts.
    QObject::connect(m_exchange, &Exchange::timedOut, window,
                     [this, window, after = std::move(hooks.afterTimeoutMessage)] {
                         // When this is false, the hook is skipped along with the message.
                         if (!m_timeoutSaid)
                             return;
                         Messages::show(window, Messages::communicationErrorText());
                         if (after)
                             after();
                     });
    QObject::connect(m_port, &SerialLink::portLost, window,
                     [window, port = m_port, before = std::move(hooks.beforeLostMessage)] {
                         if (before)
                             before();
                         Messages::show(
                             window, Messages::portLostText(port->commPort(), port->errorString()));
                     });
}

bool WindowPort::open(const LinkSettings &settings, int inBufferSize)
{
    m_port->setCommPort(settings.portNumber);
    m_port->setSettings(settings.commSettings);
    m_port->setInputMode(SerialLink::InputMode::Binary);
    m_port->setInBufferSize(inBufferSize);
    if (m_port->setPortOpen(true))
        return true;
    // The user has already been told when false is returned, so a caller need not show the failure
    // again.
    Messages::show(m_window,
                   Messages::portOpenFailedText(settings.portNumber, m_port->errorString()));
    return false;
}
