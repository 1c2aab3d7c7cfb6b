#pragma once

#include "textdata/TextField.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// Controller replies for the text-data tests.
namespace TextReplies {

// A field holding `bytes` followed by zero bytes.
inline TextField field(const QByteArray &bytes)
{
    Q_ASSERT(bytes.size() <= TextField::Size);
    return *TextField::fromBytes(bytes + QByteArray(TextField::Size - bytes.size(), '\0'));
}

// An RTD reply for `registerField` ("0012", or "0000" for all) carrying `fields` in order.
inline QByteArray rtdReply(const QByteArray &registerField, const QList<TextField> &fields)
{
    QByteArray reply = "\x02"
                       "001RTD,OK," +
                       registerField + ",";
    for (const TextField &f : fields)
        reply.append(f.bytes());
    return reply + "\x03\r\n";
}

// A one-text RTD reply: 48 bytes.
inline QByteArray oneTextReply(const QByteArray &registerField, const QByteArray &text,
                               const QByteArray &command = "RTD")
{
    QByteArray reply = rtdReply(registerField, {field(text)});
    reply.replace(4, 3, command);
    return reply;
}

// The 18-byte acknowledgement of a WTD request.
inline QByteArray wtdAck(const QByteArray &registerField)
{
    return "\x02"
           "001WTD,OK," +
           registerField + "\x03\r\n";
}

// "Text r" for register r, so that every row can be told apart.
inline QByteArray numberedText(int registerNumber)
{
    return "Text " + QByteArray::number(registerNumber);
}

// An all-text reply of `count` texts: numberedText(r), or `special`'s bytes for r.
inline QByteArray allTextsReply(int count, const QHash<int, QByteArray> &special = {})
{
    QList<TextField> fields;
    for (int r = 1; r <= count; ++r)
        fields << field(special.value(r, numberedText(r)));
    return rtdReply("0000", fields);
}

} // namespace TextReplies
