#pragma once

#include "Bytes.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vq742sim {

// Cuts the received byte stream into request frames, STX to LF. Bytes outside a frame are
// dropped, as a controller's receiver would skip line noise.
class RequestFramer
{
public:
    void feed(std::span<const std::uint8_t> bytes);

    // The next complete frame, if one has arrived.
    std::optional<Bytes> next();

    // The line has gone quiet with a frame begun: a frame that ended early (a write
    // request with its data missing, say) is returned so that it can be refused, and what
    // follows it is framed again by next(); a frame without an end is dropped.
    std::optional<Bytes> flushIdle();

    bool hasPartial() const { return !m_buffer.empty(); }
    void clear() { m_buffer.clear(); }

private:
    std::optional<std::size_t> terminatorEnd(std::size_t from) const;

    Bytes m_buffer;
};

} // namespace vq742sim
