// The serial-port module: Qt Serial Port behind the functions of SerialPortModule. It is loaded
// when the program first wants a port, so that starting does not load Qt Serial Port and
// libudev.
#include "link/SerialPortModule.h"

#include <QSerialPort>
#include <QSerialPortInfo>

namespace {
QSerialPort *serialPort(QIODevice *port)
{
    // The cast is unchecked, so `port` must be one that makePort() created.
    return static_cast<QSerialPort *>(port);
}

QIODevice *makePort(QObject *parent, SerialPortModule::ErrorSink sink)
{
    auto *port = new QSerialPort(parent);
    // The port is also the connection's context: the connection ends with it, so the captured
    // pointer is not used after the port is destroyed.
    QObject::connect(port, &QSerialPort::errorOccurred, port,
                     [port, sink = std::move(sink)](QSerialPort::SerialPortError error) {
                         sink(error, port->errorString());
                     });
    return port;
}

bool open(QIODevice *device, const QString &name, const CommSettings &line, qint64 readBufferSize,
          QSerialPort::SerialPortError *error, QString *reason)
{
    QSerialPort *port = serialPort(device);
    port->setPortName(name);
    port->setBaudRate(line.baudRate);
    port->setParity(line.parity);
    port->setDataBits(line.dataBits);
    port->setStopBits(line.stopBits);
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setReadBufferSize(readBufferSize);
    if (port->open(QIODevice::ReadWrite))
        return true;
    *error = port->error();
    *reason = port->errorString();
    // Error and text are copied out first, because clearError() resets the port to NoError.
    port->clearError();
    return false;
}

void close(QIODevice *device)
{
    QSerialPort *port = serialPort(device);
    port->close();
    port->clearError();
}

void discardInput(QIODevice *device)
{
    QSerialPort *port = serialPort(device);
    port->clear(QSerialPort::Input);
    // The bytes are thrown away; reading empties what the port object itself still buffers.
    port->readAll();
}

QList<PortAdapter> knownAdapters()
{
    QList<PortAdapter> adapters;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        adapters.append({info.systemLocation(), info.description(), info.serialNumber()});
    return adapters;
}

// The initialisers are positional and must keep the order of the function pointers in
// SerialPortModule.
constexpr SerialPortModule Module{&makePort, &open, &close, &discardInput, &knownAdapters};
} // namespace

// C linkage keeps the exported name unmangled, so that it matches the string in
// VQ742_SERIAL_PORT_MODULE_ENTRY. The returned table has static storage and stays valid while the
// library is loaded.
extern "C" Q_DECL_EXPORT const SerialPortModule *vq742SerialPortModule()
{
    return &Module;
}
