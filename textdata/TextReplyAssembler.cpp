/*
 * Collects the chunks of an all-text reply in one buffer and decodes each 29-byte text once, as
 * soon as a chunk ending in LF shows it whole. start() must come before each request, take() then
 * returns new rows, and isComplete() tells when the buffer ends like a finished reply.
 */
#include "textdata/TextReplyAssembler.h"

#include "link/Frame.h"
#include "textdata/TextDataFrames.h"
#include "textdata/TextField.h"

namespace {
// The header and register echo before the texts, and ETX CR LF after them.
constexpr qsizetype FrameOverhead = RtdTextOffset + Frame::TrailerLength;

// Complete groups between byte 16 and the last byte before the trailer.
qsizetype completeGroups(qsizetype bufferSize)
{
    // Three bytes are held back as a possible trailer: 48 or 76 bytes give one group, 77 give two.
    return bufferSize > FrameOverhead ? (bufferSize - FrameOverhead) / TextField::Size : 0;
}

} // namespace

void TextReplyAssembler::start()
{
    // The old buffer stays until a new reply begins, so the flag keeps isComplete() from accepting
    // it.
    m_receivedBytes = 0;
    m_begunSinceStart = false;
}

QList<TextReplyAssembler::Row> TextReplyAssembler::take(QByteArrayView chunk)
{
    if (chunk.isEmpty())
        return {};
    const bool endsInLf = chunk.back() == Frame::LF;
    if (chunk.front() == Frame::STX && m_receivedBytes == 0) {
        m_buffer = chunk.toByteArray();
        m_parsedGroups = 0;
        m_begunSinceStart = true;
        m_receivedBytes = countedBytes(m_receivedBytes, chunk.size());
    } else {
        m_buffer.append(chunk);
        if (endsInLf)
            m_receivedBytes = countedBytes(m_receivedBytes, chunk.size());
    }
    if (!endsInLf)
        return {};

    QList<Row> rows;
    const qsizetype groups = completeGroups(m_buffer.size());
    for (qsizetype g = m_parsedGroups; g < groups; ++g) {
        const std::optional<TextField> field =
            TextField::at(m_buffer, RtdTextOffset + g * TextField::Size);
        if (!field)
            break;
        rows.append({static_cast<int>(g + 1), decodeTextField(*field)});
    }
    m_parsedGroups = std::max(m_parsedGroups, groups);
    return rows;
}

bool TextReplyAssembler::isComplete() const
{
    const qsizetype size = m_buffer.size();
    // The length test rejects ETX CR LF inside a text, unless it falls right after a whole group.
    return m_begunSinceStart && size >= FrameOverhead &&
           (size - FrameOverhead) % TextField::Size == 0 &&
           m_buffer.endsWith(QByteArrayView("\x03\r\n"));
}
