#include "link/ReplyAssembler.h"

#include "link/Frame.h"

void ReplyAssembler::expect(Variant variant, std::optional<qint32> exactTotal)
{
    m_variant = variant;
    m_exactTotal = exactTotal;
    m_count = 0;
    m_started = false;
}

void ReplyAssembler::drop()
{
    m_frame = QByteArray();
    m_count = 0;
    m_started = false;
    m_plainComplete = false;
}

bool ReplyAssembler::take(QByteArrayView chunk)
{
    const bool startsWithStx = !chunk.isEmpty() && chunk.front() == Frame::STX;
    const bool startsFrame = startsWithStx && (m_variant == Variant::Plain || m_count == 0);
    // What follows a whole plain frame without a new STX is no part of any frame.
    if (m_variant == Variant::Plain && m_plainComplete && !startsFrame)
        return false;
    const qsizetype storedAt = startsFrame ? 0 : m_frame.size();
    if (startsFrame) {
        m_frame = chunk.toByteArray();
        m_started = true;
        m_plainComplete = false;
        if (m_exactTotal)
            m_frame.reserve(*m_exactTotal);
    } else {
        m_frame.append(chunk);
    }
    if (m_variant == Variant::Counted) {
        m_count = countedBytes(m_count, chunk.size());
    }
    if (m_variant == Variant::Plain) {
        // A frame ends at its first LF: bytes behind it in the same chunk, such as a second
        // reply sent right after the first, are no part of it, and what follows a whole frame
        // without a new STX never completes it again.
        if (m_plainComplete)
            return false;
        const qsizetype lf = m_frame.indexOf(char(Frame::LF), storedAt);
        if (lf < 0)
            return false;
        m_frame.truncate(lf + 1);
        m_plainComplete = true;
        return true;
    }
    if (chunk.isEmpty() || chunk.back() != Frame::LF)
        return false;
    return !m_exactTotal || m_count == *m_exactTotal;
}
