/*
 * Carries out SerialLink's device steps through a port object from a module loaded at the first
 * open. The object is made once and reused by later opens; closing only shuts the device. Its
 * readyRead signal leads to bytesArrived() and its errors to onError(). The transfer methods use
 * port and module unchecked, relying on the base to call them only while isDeviceOpen() is true.
 */
#include "link/QtSerialLink.h"

#include "link/CommSettings.h"
#include "link/PortDevice.h"
#include "link/SerialPortModule.h"

#include <QIODevice>

QtSerialLink::QtSerialLink(QObject *parent) : SerialLink(parent) {}

QtSerialLink::~QtSerialLink()
{
    if (m_port)
        m_module->close(m_port);
}

bool QtSerialLink::openDevice()
{
    const QString device =
        deviceName().isEmpty() ? portDeviceName(commPort(), portFolders()) : deviceName();
    // If the module cannot be loaded, m_port stays null, so the next open tries again.
    if (!m_port) {
        QString why;
        m_module = SerialPortModule::get(&why);
        if (!m_module) {
            setErrorString(QStringLiteral("%1 cannot be opened: %2").arg(device, why));
            return false;
        }
        m_port = m_module->makePort(this, [this](QSerialPort::SerialPortError error,
                                                 const QString &text) { onError(error, text); });
        // Connected only where the port is made: connecting at each open would handle one arrival
        // several times after a reopen.
        connect(m_port, &QIODevice::readyRead, this, &QtSerialLink::bytesArrived);
    }
    m_device = device;
    QSerialPort::SerialPortError error = QSerialPort::NoError;
    QString reason;
    if (!m_module->open(m_port, device, parseCommSettings(settings()), inBufferSize(), &error,
                        &reason)) {
        setErrorString(portOpenFailure(error, reason, device));
        return false;
    }
    return true;
}

void QtSerialLink::closeDevice()
{
    if (m_port)
        m_module->close(m_port);
}

bool QtSerialLink::isDeviceOpen() const
{
    return m_port && m_port->isOpen();
}

bool QtSerialLink::writeBytes(const QByteArray &bytes, QString *reason)
{
    QString why;
    if (m_module->write(m_port, bytes, &why))
        return true;
    *reason = QStringLiteral("%1: %2").arg(m_device, why);
    return false;
}

QByteArray QtSerialLink::readWaiting()
{
    return m_port->readAll();
}

QByteArray QtSerialLink::peekWaiting(qint64 maxBytes)
{
    return m_port->peek(maxBytes);
}

void QtSerialLink::skipWaiting(qint64 count)
{
    m_port->skip(count);
}

qint64 QtSerialLink::waitingCount() const
{
    return m_port->bytesAvailable();
}

void QtSerialLink::discardWaiting()
{
    m_module->discardInput(m_port);
}

void QtSerialLink::onError(QSerialPort::SerialPortError error, const QString &text)
{
    // A vanished device (USB adapter pulled, far end of a pseudo-terminal closed) keeps
    // reporting read errors for as long as the port stays open, so it is closed at once; a
    // write the device refused means nothing sent afterwards would arrive either.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
        error == QSerialPort::WriteError || error == QSerialPort::DeviceNotFoundError ||
        error == QSerialPort::PermissionError) {
        // An error while the port is closed, such as one from a failed open, is no loss of the
        // device; openDevice() reports that failure itself.
        if (m_port->isOpen())
            deviceLost(QStringLiteral("%1: %2").arg(m_device, text));
    }
}
