#pragma once

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

// Controller replies and expected texts for the run-parameter tests.
namespace RunParamReplies {

// An RRP reply for `registerField` ("0010", or "0000" for all) carrying `words`.
inline QByteArray rrpReply(const QByteArray &registerField, const QList<quint16> &words,
                           const QByteArray &command = "RRP", const QByteArray &station = "001")
{
    QByteArray reply = "\x02" + station + command + ",OK," + registerField + ",";
    for (quint16 word : words) {
        reply.append(static_cast<char>(word >> 8));
        reply.append(static_cast<char>(word & 0xFF));
    }
    return reply + "\x03\r\n";
}

// The 18-byte acknowledgement of a WRP request.
inline QByteArray wrpAck(const QByteArray &registerField)
{
    return "\x02"
           "001WRP,OK," +
           registerField + "\x03\r\n";
}

} // namespace RunParamReplies
