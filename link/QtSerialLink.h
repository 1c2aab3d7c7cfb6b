#pragma once

#include "link/SerialLink.h"

#include <QSerialPort>

class QIODevice;
struct SerialPortModule;

// A SerialLink on a real device through Qt Serial Port, which the serial-port module brings
// in when the first port opens.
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
    void skipWaiting(qint64 count) override;
    qint64 waitingCount() const override;
    void discardWaiting() override;

private:
    void onError(QSerialPort::SerialPortError error, const QString &text);

    const SerialPortModule *m_module = nullptr;
    QIODevice *m_port = nullptr; // made by the module on the first open, owned by this link
    QString m_device;            // the device the port was last opened on
};
