// The serial-port module: Qt Serial Port behind the functions of SerialPortModule. It is loaded
// when the program first wants a port, so that starting does not load Qt Serial Port and
// libudev.
#include "link/SerialPortModule.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>

#include <sys/file.h>
#include <unistd.h>
#endif

namespace {
QSerialPort *serialPort(QIODevice *port)
{
    // The cast is unchecked, so `port` must be one that makePort() created.
    return static_cast<QSerialPort *>(port);
}

// False when another open of the same device holds it. Qt's lock files go by the name the
// port is opened under, and root passes the exclusive open Qt asks for, so a link to a port
// already open would share its line; a lock on the device itself refuses any second opener.
// A device that takes no lock at all is used as Qt opened it. Windows opens a COM port for
// one program at a time by itself.
bool lockDevice([[maybe_unused]] QSerialPort *port)
{
#ifdef Q_OS_UNIX
    return ::flock(port->handle(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
#else
    return true;
#endif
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
    if (port->open(QIODevice::ReadWrite)) {
        if (lockDevice(port))
            return true;
        port->close();
        port->clearError();
        // As the system refuses a device opened exclusively elsewhere.
        *error = QSerialPort::PermissionError;
        *reason = QStringLiteral("the device is locked by another program");
        return false;
    }
    *error = port->error();
    *reason = port->errorString();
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

// Straight to the system where nothing waits in the port before these bytes: Qt's own write
// would wait for the event loop's next turn and a write notification, a wake-up and two polls
// on every request.
bool write(QIODevice *device, const QByteArray &bytes, QString *reason)
{
    QSerialPort *port = serialPort(device);
    qsizetype sent = 0;
#ifdef Q_OS_UNIX
    if (port->bytesToWrite() == 0) {
        const ssize_t n = ::write(port->handle(), bytes.constData(), std::size_t(bytes.size()));
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            *reason = qt_error_string(errno);
            return false;
        }
        sent = std::max<qsizetype>(n, 0);
    }
#endif
    if (sent == bytes.size())
        return true;
    if (port->write(bytes.constData() + sent, bytes.size() - sent) != bytes.size() - sent) {
        *reason = port->errorString();
        return false;
    }
    port->flush();
    return true;
}

QList<PortAdapter> knownAdapters()
{
    QList<PortAdapter> adapters;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        adapters.append({info.systemLocation(), info.description(), info.serialNumber()});
    return adapters;
}

constexpr SerialPortModule Module{&makePort, &open, &close, &discardInput, &write, &knownAdapters};
} // namespace

// C linkage keeps the exported name unmangled, so that it matches the string in
// VQ742_SERIAL_PORT_MODULE_ENTRY. The returned table has static storage and stays valid while the
// library is loaded.
extern "C" Q_DECL_EXPORT const SerialPortModule *vq742SerialPortModule()
{
    return &Module;
}
