#include "link/QtSerialLink.h"

#include "link/CommSettings.h"
#include "link/PortDevice.h"

QtSerialLink::QtSerialLink(QObject *parent) : SerialLink(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &QtSerialLink::bytesArrived);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialLink::onError);
}

QtSerialLink::~QtSerialLink()
{
    m_port.close();
}

bool QtSerialLink::openDevice()
{
    const QString device =
        deviceName().isEmpty() ? portDeviceName(commPort(), portFolders()) : deviceName();
    const CommSettings line = parseCommSettings(settings());
    m_port.setPortName(device);
    m_port.setBaudRate(line.baudRate);
    m_port.setParity(line.parity);
    m_port.setDataBits(line.dataBits);
    m_port.setStopBits(line.stopBits);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setReadBufferSize(inBufferSize());
    if (!m_port.open(QIODevice::ReadWrite)) {
        setErrorString(portOpenFailure(m_port.error(), m_port.errorString(), device));
        m_port.clearError();
        return false;
    }
    return true;
}

void QtSerialLink::closeDevice()
{
    m_port.close();
    m_port.clearError();
}

bool QtSerialLink::isDeviceOpen() const
{
    return m_port.isOpen();
}

bool QtSerialLink::writeBytes(const QByteArray &bytes, QString *reason)
{
    if (m_port.write(bytes) == bytes.size())
        return true;
    *reason = QStringLiteral("%1: %2").arg(m_port.portName(), m_port.errorString());
    return false;
}

QByteArray QtSerialLink::readWaiting()
{
    return m_port.readAll();
}

QByteArray QtSerialLink::peekWaiting(qint64 maxBytes)
{
    return m_port.peek(maxBytes);
}

qint64 QtSerialLink::waitingCount() const
{
    return m_port.bytesAvailable();
}

void QtSerialLink::discardWaiting()
{
    m_port.clear(QSerialPort::Input);
    m_port.readAll();
}

void QtSerialLink::onError(QSerialPort::SerialPortError error)
{
    // A vanished device (USB adapter pulled, far end of a pseudo-terminal closed) keeps
    // reporting read errors for as long as the port stays open, so it is closed at once; a
    // write the device refused means nothing sent afterwards would arrive either.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
        error == QSerialPort::WriteError || error == QSerialPort::DeviceNotFoundError ||
        error == QSerialPort::PermissionError) {
        if (m_port.isOpen())
            deviceLost(QStringLiteral("%1: %2").arg(m_port.portName(), m_port.errorString()));
    }
}
