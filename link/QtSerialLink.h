#pragma once

#include "link/SerialLink.h"

#include <QSerialPort>

// A SerialLink on a real device through QSerialPort.
class QtSerialLink : public SerialLink
{
    Q_OBJECT
public:
    explicit QtSerialLink(QObject *parent = nullptr);
    ~QtSerialLink() override;

protected:
    bool openDevice() override;
    void closeDevice() override;
    bool isDeviceOpen() const override;
    bool writeBytes(const QByteArray &bytes, QString *reason) override;
    QByteArray readWaiting() override;
    QByteArray peekWaiting(qint64 maxBytes) override;
    qint64 waitingCount() const override;
    void discardWaiting() override;

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
};
