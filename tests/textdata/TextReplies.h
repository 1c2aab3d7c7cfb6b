#pragma once

#include "textdata/TextField.h"

#include <QByteArray>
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

} // namespace TextReplies
