/*
 * Reads serial line settings from comma-separated text, by position. It starts from the defaults
 * of CommSettings and overwrites a field only when its part is valid, so it reports no error;
 * parts past the fourth are ignored. For ",e" the empty baud rate stays 9600 while parity becomes
 * even.
 */
#include "link/CommSettings.h"

#include <QStringList>

CommSettings parseCommSettings(const QString &text)
{
    CommSettings result;
    const QStringList parts = text.split(QLatin1Char(','));
    bool ok = false;
    if (parts.size() > 0) {
        const qint32 baud = parts[0].trimmed().toInt(&ok);
        if (ok && baud > 0)
            result.baudRate = baud;
    }
    if (parts.size() > 1) {
        const QString p = parts[1].trimmed().toUpper();
        if (p == QLatin1String("N"))
            result.parity = QSerialPort::NoParity;
        else if (p == QLatin1String("E"))
            result.parity = QSerialPort::EvenParity;
        else if (p == QLatin1String("O"))
            result.parity = QSerialPort::OddParity;
        else if (p == QLatin1String("M"))
            result.parity = QSerialPort::MarkParity;
        else if (p == QLatin1String("S"))
            result.parity = QSerialPort::SpaceParity;
    }
    if (parts.size() > 2) {
        const int bits = parts[2].trimmed().toInt(&ok);
        // The cast relies on the QSerialPort enumerators having the values 5 to 8; the range check
        // keeps other numbers, such as 9, from becoming an invalid setting.
        if (ok && bits >= 5 && bits <= 8)
            result.dataBits = static_cast<QSerialPort::DataBits>(bits);
    }
    if (parts.size() > 3) {
        const QString s = parts[3].trimmed();
        if (s == QLatin1String("1"))
            result.stopBits = QSerialPort::OneStop;
        else if (s == QLatin1String("1.5"))
            result.stopBits = QSerialPort::OneAndHalfStop;
        else if (s == QLatin1String("2"))
            result.stopBits = QSerialPort::TwoStop;
    }
    return result;
}
