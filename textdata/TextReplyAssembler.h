#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Puts the all-text reply together chunk by chunk and hands over the texts to show.
//
// Only a chunk that begins with STX while nothing has been counted since start() begins a new
// reply; any other chunk is appended, so an STX inside the texts never restarts it. A chunk
// counts its length when it begins a reply or ends in LF. Every chunk that ends in LF parses the
// buffer: from byte 16 on, each complete group of 29 bytes before the trailer is the text of the
// next register; a final shorter group is not shown. A text byte 10 at the end of a chunk thus
// gives an early, partial parse.
//
// Appending never changes bytes already held, so a group decoded once stays what a fresh parse
// would give: each parse decodes only the groups completed since the last one, and the rows
// shown are the same as if the whole buffer were parsed every time.
class TextReplyAssembler
{
public:
    struct Row
    {
        int row; // the register, from 1
        QString text;

        friend bool operator==(const Row &, const Row &) = default;
    };

    // Before each all-text request.
    void start();
    // The rows this chunk completes, in register order; rows beyond the grid are the caller's
    // to leave out.
    QList<Row> take(QByteArrayView chunk);

    // Whether a reply begun since start() ends in ETX CR LF right after its last whole text.
    bool isComplete() const;

    const QByteArray &buffer() const { return m_buffer; }
    qint32 receivedBytes() const { return m_receivedBytes; }

private:
    QByteArray m_buffer;
    qint32 m_receivedBytes = 0;
    // Groups of the buffer already handed over.
    qsizetype m_parsedGroups = 0;
    bool m_begunSinceStart = false;
};
