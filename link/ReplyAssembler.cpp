#include "link/ReplyAssembler.h"

#include "link/Frame.h"

#include <limits>

void ReplyAssembler::expect(Variant variant, std::optional<qint32> exactTotal)
{
    m_variant = variant;
    m_exactTotal = exactTotal;
    m_count = 0;
    m_started = false;
}

bool ReplyAssembler::take(QByteArrayView chunk)
{
    const bool startsWithStx = !chunk.isEmpty() && chunk.front() == Frame::STX;
    const bool startsFrame = startsWithStx && (m_variant == Variant::Plain || m_count == 0);
    if (startsFrame) {
        m_frame = chunk.toByteArray();
        m_started = true;
        if (m_exactTotal)
            m_frame.reserve(*m_exactTotal);
    } else {
        m_frame.append(chunk);
    }
    if (m_variant == Variant::Counted) {
        // A line that never stops talking must not overflow the count.
        const qint64 sum = qint64(m_count) + chunk.size();
        m_count = sum > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max()
                                                           : static_cast<qint32>(sum);
    }
    if (chunk.isEmpty() || chunk.back() != Frame::LF)
        return false;
    return !m_exactTotal || m_count == *m_exactTotal;
}
