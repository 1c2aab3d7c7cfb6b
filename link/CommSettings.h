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
