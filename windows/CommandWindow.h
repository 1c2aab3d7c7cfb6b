#pragma once

#include "link/Exchange.h"
#include "link/LinkSettings.h"
#include "link/SerialLink.h"
#include "windows/WindowPort.h"

#include <QDialog>

// What every command window shares: while it loads it sets up its own port MSComm1 from the
// link settings and opens it; it reports a time-out as "Communication Error." and a lost device
// once; when it closes it closes its port, and the main window takes the device back only if
// the port was still open then.
class CommandWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CommandWindow(const LinkSettings &settings, QWidget *parent = nullptr,
                           int inBufferSize = SerialLink::DefaultInBufferSize);

    bool portOpenAtClose() const { return m_portOpenAtClose; }

    void done(int result) override;

protected:
    const LinkSettings &linkSettings() const { return m_settings; }
    // Whether the bytes still waiting are discarded once "Communication Error." is closed.
    void setDiscardAfterTimeout(bool discard) { m_discardAfterTimeout = discard; }
    // Whether a time-out shows "Communication Error." (it does unless told otherwise).
    void setTimeoutSaid(bool said) { m_link.setTimeoutSaid(said); }
    SerialLink &port() { return m_link.port(); }
    Exchange &exchange() { return m_link.exchange(); }

private:
    // A copy: the window only reads it, and may outlive the record it was made from.
    const LinkSettings m_settings;
    WindowPort m_link;
    bool m_portOpenAtClose = false;
    bool m_discardAfterTimeout = false;
};
