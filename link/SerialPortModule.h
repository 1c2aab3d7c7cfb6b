#pragma once

#include "link/CommSettings.h"
#include "link/PortDevice.h"

#include <QList>
#include <QSerialPort>
#include <QString>

#include <functional>

class QIODevice;
class QObject;

// Qt Serial Port, behind a module the program loads when it first opens a port or lists the
// adapters: starting without it leaves the library and the system's device database (libudev)
// unloaded until a port is wanted. The module's side is Qt Serial Port itself; across the
// boundary go Qt Core's types alone, so both sides share one Qt.
struct SerialPortModule
{
    // Where a port says what went wrong: the error and the system's words for it.
    using ErrorSink = std::function<void(QSerialPort::SerialPortError error, const QString &text)>;

    // A closed port owned by `parent`, reporting its errors to `sink`.
    QIODevice *(*makePort)(QObject *parent, ErrorSink sink);
    // Opens `port` on `device` with `line`, no flow control, and a read buffer of
    // `readBufferSize` bytes, and locks the device itself until the port closes; on failure,
    // `error` and `reason` say why, and the port's error is cleared. A device open elsewhere,
    // under any name, is a PermissionError.
    bool (*open)(QIODevice *port, const QString &device, const CommSettings &line,
                 qint64 readBufferSize, QSerialPort::SerialPortError *error, QString *reason);
    // Closes `port` and clears its error.
    void (*close)(QIODevice *port);
    // Drops what the system holds unread for `port`, and what the port holds.
    void (*discardInput)(QIODevice *port);
    // Sends `bytes`: what the system takes at once is handed to it now, the rest waits in the
    // port and goes as the line drains. False, with `reason`, when the device refuses them.
    bool (*write)(QIODevice *port, const QByteArray &bytes, QString *reason);
    QList<PortAdapter> (*knownAdapters)();

    // The module, loaded on first use; null when it cannot be, with `why` saying what was
    // tried. Called on the GUI (or main) thread.
    static const SerialPortModule *get(QString *why = nullptr);
};

// The module's entry point, by this name.
#define VQ742_SERIAL_PORT_MODULE_ENTRY "vq742SerialPortModule"
