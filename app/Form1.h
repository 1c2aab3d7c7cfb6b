#pragma once

#include "app/ToolWindows.h"
#include "link/LinkSettings.h"
#include "windows/PortHandover.h"
#include "windows/WindowPort.h"

#include <QWidget>

class PortSelector;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "VQ742 Sample": the link settings, the port, the firmware version learnt with WHO, and the
// buttons that hand the port to each command window and each tool window.
class Form1 : public QWidget
{
    Q_OBJECT
public:
    // `tools`: the windows of the "Tools" frame's buttons.
    explicit Form1(QWidget *parent = nullptr,
                   std::span<const ToolWindowEntry> tools = toolWindows());
    ~Form1() override;

    const LinkSettings &linkSettings() const { return m_settings; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *addSelector(const QString &objectName, const QStringList &items);
    void onBaudPartPicked();
    void onStationEdited();
    void onPortButton();
    void showOpen();
    void showClosed();
    void onWhoFrame(const QByteArray &frame);
    void runWindow(const PortHandover::WindowMaker &makeWindow);

    LinkSettings m_settings;
    WindowPort m_link;
    // What the window shows, not a query of the port. showOpen() and showClosed() set it, and the
    // port button reads it to choose between opening and closing.
    bool m_shownOpen = false;

    PortSelector *m_cmbPort;
    QComboBox *m_cmbBaud;
    QComboBox *m_cmbParity;
    QComboBox *m_cmbData;
    QComboBox *m_cmbStop;
    QComboBox *m_cmbProtocol;
    QLineEdit *m_txt485ID;
    QPushButton *m_cmdPortOpen;
    QGroupBox *m_fraRead;
    QGroupBox *m_fraWrite;
    QGroupBox *m_fraTools;
    QLabel *m_lblFW_Ver;
};
