#pragma once

#include "monitor/CurrentValues.h"
#include "windows/CommandWindow.h"

#include <QColor>
#include <QList>

#include <array>

class QLabel;
class QPushButton;

// "RCV": the controller's present values, operating mode and state bits, one row each.
class frmRCV : public CommandWindow
{
    Q_OBJECT
public:
    explicit frmRCV(const LinkSettings &settings, QWidget *parent = nullptr);

private:
    struct Row
    {
        QLabel *readValue = nullptr;
        QLabel *realValue = nullptr; // none on bit rows
        QList<QLabel *> cells;       // bit rows only
    };

    QWidget *makeBitCells(QWidget *parent, const CurrentValueRow &row, Row &widgets,
                          int cellHeight);
    void onRead();
    void onBlockReceived(const QByteArray &block);
    void showRow(const CurrentValueRow &row, Row &widgets, std::optional<quint16> value);
    void setLit(QLabel *cell, bool lit);

    // Chosen by the firmware when the window opens.
    const int m_replyLength;
    QColor m_buttonFace;
    QPushButton *m_read;
    QPushButton *m_close;
    std::array<Row, CurrentValueRows.size()> m_rows;
};
