#pragma once

#include "Bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace vq742sim {

enum class Command { Who, Rcv, Rcs, Rrp, Wrp, Rup, Wup, Rpd, Wpd, Rsd, Wsd, Rtd, Wtd };

// What follows the number fields of a request.
enum class DataKind { None, Words, Text };

struct CommandLayout
{
    char letters[4];
    Command command;
    int numberFields; // 1: register; 2: pattern, register; 3: pattern, segment, register
    DataKind data;
    int wordsWhenAll; // data words a write to register 0 carries
};

// Error codes sent after ",NG,".
enum class ErrorCode { UnknownCommand = 1, BadLayout = 2, OutOfRange = 3 };

struct Request
{
    int station = 0;
    const CommandLayout *layout = nullptr;
    int pattern = 0;
    int segment = 0;
    int reg = 0;
    Bytes data;
};

struct RejectedRequest
{
    int station = 0;
    std::string letters;
    ErrorCode code = ErrorCode::BadLayout;
};

struct NotAFrame
{};

using ParsedRequest = std::variant<NotAFrame, RejectedRequest, Request>;

// frame runs from STX to LF inclusive. Without STX, the trailer or three station digits
// nothing can be answered, so such bytes are NotAFrame.
ParsedRequest parseRequest(std::span<const std::uint8_t> frame);

const CommandLayout *findCommand(std::span<const std::uint8_t> letters);

// Whole length of a write request whose data is raw bytes, once its register is known; these
// cannot be framed by looking for ETX CR LF because the data may hold those bytes.
std::size_t writeRequestLength(const CommandLayout &layout, int reg);

// Reads the four digits at text[0..3]; nullopt unless all four are digits.
std::optional<int> readDigits4(std::span<const std::uint8_t> text);

} // namespace vq742sim
