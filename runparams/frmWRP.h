#pragma once

#include "runparams/RunParamWindow.h"

class QLineEdit;

// "WRP": reads one run-parameter register and writes one, in engineering units.
class frmWRP : public RunParamWindow
{
    Q_OBJECT
public:
    explicit frmWRP(const LinkSettings &settings, QWidget *parent = nullptr);

private:
    void onWrite();
    void onBlockReceived(const QByteArray &reply);

    QLineEdit *m_writeValue;
    QPushButton *m_write;
};
