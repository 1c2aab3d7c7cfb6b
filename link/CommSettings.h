#pragma once

#include <QSerialPort>
#include <QString>

// Line settings as the port takes them, parsed from text such as "115200,N,8,1".
struct CommSettings
{
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    friend bool operator==(const CommSettings &, const CommSettings &) = default;
};

// Baud rate, parity letter (N, E, O, M, S), data bits and stop bits joined by commas. A part
// that cannot be read keeps its default.
CommSettings parseCommSettings(const QString &text);

// The device that COMn stands for. On Windows it is COMn itself. Elsewhere it is the entry COMn
// in the program's folder when there is one (a link to /dev/ttyUSB0, or to a simulator's
// pseudo-terminal), otherwise the n-th built-in serial port, /dev/ttyS{n-1}.
QString portDeviceName(int portNumber, const QString &programFolder);
