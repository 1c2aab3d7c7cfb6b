#include "windows/CommandWindow.h"

#include "link/SerialLinkFactory.h"
#include "windows/Messages.h"

CommandWindow::CommandWindow(const LinkSettings &settings, QWidget *parent, int inBufferSize)
    : QDialog(parent), m_settings(settings)
{
    m_port = SerialLinkFactory::create().release();
    m_port->setParent(this);
    m_port->setObjectName(QStringLiteral("MSComm1"));
    m_exchange = new Exchange(*m_port, this);

    connect(m_exchange, &Exchange::timedOut, this, [this] {
        Messages::show(this, Messages::communicationError());
        if (m_discardAfterTimeout)
            m_port->clearInBuffer();
    });
    connect(m_port, &SerialLink::portLost, this, [this] {
        Messages::show(this, Messages::portLost(m_port->commPort(), m_port->errorString()));
    });

    m_port->setCommPort(settings.portNumber);
    m_port->setSettings(settings.commSettings);
    m_port->setInputMode(SerialLink::InputMode::Binary);
    m_port->setInBufferSize(inBufferSize);
    if (!m_port->setPortOpen(true))
        Messages::show(this, Messages::portOpenFailed(settings.portNumber, m_port->errorString()));
}

void CommandWindow::done(int result)
{
    m_exchange->responseTimer().stop();
    m_portOpenAtClose = m_portOpenAtClose || m_port->portOpen();
    m_port->setPortOpen(false);
    QDialog::done(result);
}
