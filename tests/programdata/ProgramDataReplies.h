#pragma once

#include <QByteArray>
#include <QList>

// Controller replies for the pattern and segment window tests, as the controller words them:
// the address echoes after ",OK,", then the words high byte first.
namespace ProgramDataReplies {

inline QByteArray words(const QList<quint16> &values)
{
    QByteArray bytes;
    for (quint16 value : values) {
        bytes.append(static_cast<char>(value >> 8));
        bytes.append(static_cast<char>(value & 0xFF));
    }
    return bytes;
}

// An RPD reply: 26 bytes for one word, 186 for 81.
inline QByteArray rpdReply(const QByteArray &registerField, const QList<quint16> &values,
                           const QByteArray &pattern = "0001")
{
    return "\x02"
           "001RPD,OK," +
           pattern + "," + registerField + "," + words(values) + "\x03\r\n";
}

// The 23-byte acknowledgement of a WPD request.
inline QByteArray wpdAck(const QByteArray &registerField, const QByteArray &pattern = "0001")
{
    return "\x02"
           "001WPD,OK," +
           pattern + "," + registerField + "\x03\r\n";
}

// An RSD reply: 31 bytes for one word, 87 for 29.
inline QByteArray rsdReply(const QByteArray &registerField, const QList<quint16> &values,
                           const QByteArray &pattern = "0001", const QByteArray &segment = "0001")
{
    return "\x02"
           "001RSD,OK," +
           pattern + "," + segment + "," + registerField + "," + words(values) + "\x03\r\n";
}

// The 28-byte acknowledgement of a WSD request.
inline QByteArray wsdAck(const QByteArray &registerField, const QByteArray &pattern = "0001",
                         const QByteArray &segment = "0001")
{
    return "\x02"
           "001WSD,OK," +
           pattern + "," + segment + "," + registerField + "\x03\r\n";
}

// Words 1000 + r for register r, so that every row can be told apart.
inline QList<quint16> rowWords(int count)
{
    QList<quint16> values;
    for (int r = 1; r <= count; ++r)
        values << quint16(1000 + r);
    return values;
}

} // namespace ProgramDataReplies
