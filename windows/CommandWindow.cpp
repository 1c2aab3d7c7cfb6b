/*
 * Opens the window's port on construction and closes it in done, which first stops the response
 * timer.
 */
#include "windows/CommandWindow.h"

CommandWindow::CommandWindow(const LinkSettings &settings, QWidget *parent, int inBufferSize)
    : QDialog(parent), m_settings(settings), m_link(this, {{}, [this] {
                                                               if (m_discardAfterTimeout)
                                                                   port().clearInBuffer();
                                                           }})
{
    m_link.open(settings, inBufferSize);
}

void CommandWindow::done(int result)
{
    exchange().responseTimer().stop();
    // Read before the port is closed below; the "or" keeps an earlier true if done runs again.
    m_portOpenAtClose = m_portOpenAtClose || port().portOpen();
    port().setPortOpen(false);
    QDialog::done(result);
}
