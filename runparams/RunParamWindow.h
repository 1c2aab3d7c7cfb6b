#pragma once

#include "windows/CommandWindow.h"

#include <QByteArrayView>

class QComboBox;
class QLabel;
class QPushButton;

// What the run-parameter read and write windows share: the register selector with its
// Description, the "Read" button and the one-register Read Value and Real Value fields. Each
// window lays these out and reads its replies in its own way.
class RunParamWindow : public CommandWindow
{
    Q_OBJECT
protected:
    // `emptySelectorMessage` is what "Read" says when no register is given.
    RunParamWindow(const LinkSettings &settings, QWidget *parent,
                   const QString &emptySelectorMessage);
    ~RunParamWindow() override;

    int registerCount() const { return m_registerCount; }
    bool selectorEmpty() const;
    // The selector's text by the number-entry rule, fraction kept.
    double selectorNumber() const;
    // Sends the RRP request for one register, or for all with 0, if the port is open.
    void requestRegister(int registerNumber);
    // A register's word, scaled by the register the selector shows now.
    void showOneRegister(quint16 raw);

    QComboBox *regNo() const { return m_regNo; }
    QLabel *descriptionField() const { return m_description; }
    QPushButton *readButton() const { return m_read; }
    QLabel *readValueField() const { return m_readValue; }
    QLabel *realValueField() const { return m_realValue; }
    QPushButton *closeButton() const { return m_close; }

private:
    void onRead();
    void onRegisterPicked(int index);

    QComboBox *m_regNo;
    QLabel *m_description;
    QPushButton *m_read;
    QLabel *m_readValue;
    QLabel *m_realValue;
    QPushButton *m_close;
    // Fixed while the window is open, from the firmware version it opened with.
    const int m_registerCount;
    const QString m_emptySelectorMessage;
    // What was typed into the selector since the last activation: an activation of the item
    // with that text is typing, which leaves the Description alone.
    QString m_typed;
};
