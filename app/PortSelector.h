#pragma once

#include "link/PortDevice.h"

#include <QComboBox>

// The main window's "Port" selector, COM1 to COM16. Each item's tooltip and accessible
// description say what the port leads to, and the selector's own say it for the chosen one.
// Links are looked at again whenever the selector is reached; the system's list of adapters
// takes milliseconds to ask for, so it is asked for only when the user looks at the ports (the
// list opens, a tooltip is asked for), not at start.
class PortSelector : public QComboBox
{
    Q_OBJECT
public:
    explicit PortSelector(QWidget *parent = nullptr);

    void showPopup() override;

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void describe();
    void describeChosen();

    QList<PortAdapter> m_adapters;
};
