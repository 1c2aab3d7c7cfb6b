#pragma once

#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>

// What COMn stands for, for every program that opens ports.

// The folders looked in for an entry COMn, the first found wins: the user's port folder
// (~/.config/vq742), then the program's folder.
QStringList portFolders();

// The device that COMn stands for. On Windows it is COMn itself. Elsewhere it is the entry COMn
// in the first of `folders` that has one (a link to /dev/ttyUSB0, or to a simulator's
// pseudo-terminal), otherwise the n-th built-in serial port, /dev/ttyS{n-1}.
QString portDeviceName(int portNumber, const QStringList &folders);

// A serial adapter the system knows, as Qt Serial Port lists it; none where the serial-port
// module cannot be loaded.
struct PortAdapter
{
    QString systemLocation; // /dev/ttyUSB0, \\.\COM3
    QString description;
    QString serialNumber;
};
QList<PortAdapter> knownAdapters();

// One line saying what COMn leads to, for its tooltip and accessible description, e.g.
// "COM3 is /home/ann/.config/vq742/COM3, a link to /dev/ttyUSB0: FT232R USB UART, serial number
// A50285BI".
QString portDescription(int portNumber, const QStringList &folders,
                        const QList<PortAdapter> &adapters);

// Why `device` would not open, for the operator: the device, the reason and what to do. A
// refused device the user may read and write is held by another program (its lock, or an
// exclusive open), whatever the system calls it; one the user may not is a matter of groups.
QString portOpenFailure(QSerialPort::SerialPortError error, const QString &systemReason,
                        const QString &device);
