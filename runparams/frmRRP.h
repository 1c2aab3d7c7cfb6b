#pragma once

#include "runparams/RunParamWindow.h"

#include <QList>

class QGroupBox;

// "RRP": reads one run-parameter register, or all of them into a row each.
class frmRRP : public RunParamWindow
{
    Q_OBJECT
public:
    explicit frmRRP(const LinkSettings &settings, QWidget *parent = nullptr);

private:
    struct Row
    {
        QLabel *label;
        QLabel *readValue;
        QLabel *realValue;
    };

    void onAllRead();
    void onBlockReceived(const QByteArray &reply);

    QGroupBox *m_fraOneRead;
    QGroupBox *m_fraAllRead;
    QPushButton *m_allRead;
    QList<Row> m_rows;
};
