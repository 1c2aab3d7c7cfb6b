/*
 * Builds RCV replies for tests, taking the place and width of each value from CurrentValueRows, so
 * that the bytes follow the same table as the code that includes it.
 */
#pragma once

#include "monitor/CurrentValues.h"

#include <QByteArray>
#include <QList>
#include <QPair>

// An RCV reply of 59 or 49 bytes for `station` with the named fields set and all others 0.
inline QByteArray rcvReply(int station, int length, const QList<QPair<const char *, int>> &fields)
{
    QByteArray reply(length, '\0');
    reply[0] = 2;
    // Station 7 is written as 007.
    reply.replace(1, 3, QByteArray::number(station).rightJustified(3, '0'));
    reply.replace(4, 7, "RCV,OK,");
    for (const auto &[label, value] : fields) {
        for (const CurrentValueRow &row : CurrentValueRows) {
            // A label found in no row leaves the reply unchanged.
            if (qstrcmp(row.label, label) != 0)
                continue;
            if (row.width == CurrentValueWidth::Word) {
                // High byte first: 3000 becomes 11 and 184.
                reply[row.offset] = char(value >> 8);
                reply[row.offset + 1] = char(value & 0xff);
            } else {
                reply[row.offset] = char(value);
            }
        }
    }
    reply[length - 3] = 3;
    reply[length - 2] = 13;
    reply[length - 1] = 10;
    return reply;
}
