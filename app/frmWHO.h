/*
 * Declares the window whose read handler sends the request and whose frame handler displays the
 * answer when it arrives.
 */
#pragma once

#include "windows/CommandWindow.h"

class QLabel;
class QPushButton;

// "WHO": the controller's whole identification text.
class frmWHO : public CommandWindow
{
    Q_OBJECT
public:
    explicit frmWHO(const LinkSettings &settings, QWidget *parent = nullptr);

private:
    void onRead();
    void onFrameCompleted(const QByteArray &frame);

    QPushButton *m_read;
    QPushButton *m_close;
    QLabel *m_readValue;
};
