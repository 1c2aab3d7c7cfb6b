#include "RequestFramer.h"

#include "RequestParser.h"

#include <algorithm>

namespace vq742sim {

namespace {

// The longest request is a pattern write of 81 words (183 bytes); anything much longer
// without a terminator is noise.
constexpr std::size_t MaxFrame = 512;

} // namespace

void RequestFramer::feed(std::span<const std::uint8_t> bytes)
{
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

std::optional<std::size_t> RequestFramer::terminatorEnd(std::size_t from) const
{
    for (std::size_t i = from; i + 2 < m_buffer.size(); ++i) {
        if (m_buffer[i] == Etx && m_buffer[i + 1] == Cr && m_buffer[i + 2] == Lf)
            return i + 3;
    }
    return std::nullopt;
}

std::optional<Bytes> RequestFramer::next()
{
    for (;;) {
        const auto start = std::find(m_buffer.begin(), m_buffer.end(), Stx);
        m_buffer.erase(m_buffer.begin(), start);
        if (m_buffer.size() < 7)
            return std::nullopt;

        const CommandLayout *layout = findCommand(std::span(m_buffer).subspan(4, 3));
        if (layout && layout->data != DataKind::None) {
            // The register field sits just before the data; its value gives the length.
            const std::size_t regAt = 7 + 5 * static_cast<std::size_t>(layout->numberFields) - 4;
            if (m_buffer.size() < regAt + 4)
                return std::nullopt;
            if (const auto reg = readDigits4(std::span(m_buffer).subspan(regAt, 4))) {
                const std::size_t length = writeRequestLength(*layout, *reg);
                if (m_buffer.size() < length)
                    return std::nullopt;
                if (m_buffer[length - 3] == Etx && m_buffer[length - 2] == Cr &&
                    m_buffer[length - 1] == Lf) {
                    Bytes frame(m_buffer.begin(), m_buffer.begin() + static_cast<long>(length));
                    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(length));
                    return frame;
                }
            }
            // A write of the wrong length ends at its first terminator and will be refused.
        } else {
            // A request without raw data holds no STX of its own: a second STX means the
            // first frame was broken off.
            const auto restart = std::find(m_buffer.begin() + 1, m_buffer.end(), Stx);
            const auto end = terminatorEnd(1);
            if (restart != m_buffer.end() &&
                (!end || static_cast<std::size_t>(restart - m_buffer.begin()) < *end)) {
                m_buffer.erase(m_buffer.begin(), restart);
                continue;
            }
        }

        if (const auto end = terminatorEnd(1)) {
            Bytes frame(m_buffer.begin(), m_buffer.begin() + static_cast<long>(*end));
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(*end));
            return frame;
        }
        if (m_buffer.size() <= MaxFrame)
            return std::nullopt;
        m_buffer.erase(m_buffer.begin());
    }
}

std::optional<Bytes> RequestFramer::flushIdle()
{
    const auto end = terminatorEnd(1);
    if (!end) {
        m_buffer.clear();
        return std::nullopt;
    }
    Bytes frame(m_buffer.begin(), m_buffer.begin() + static_cast<long>(*end));
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(*end));
    return frame;
}

} // namespace vq742sim
