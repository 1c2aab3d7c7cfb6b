/*
 * Turns one framed request into its station, numbers and raw data, or into the reason it is
 * refused. A table holds the shape of each command; parsing and the length calculation for writes
 * both read it, so a changed row alters the two together. parseRequest checks the outer frame
 * first, then the command letters, the number fields and the data separator. Register ranges and
 * the data's length are left to the code that answers.
 */
#include "RequestParser.h"

#include "Firmware.h"

#include <algorithm>
#include <array>

namespace vq742sim {

namespace {

// Requests keep pointers into this table, so it must outlive them.
constexpr std::array<CommandLayout, 13> Layouts{{
    {"WHO", Command::Who, 0, DataKind::None, 0},
    {"RCV", Command::Rcv, 0, DataKind::None, 0},
    {"RCS", Command::Rcs, 0, DataKind::None, 0},
    {"RRP", Command::Rrp, 1, DataKind::None, 0},
    // A write of all run parameters carries 16 words even where the firmware has 13.
    {"WRP", Command::Wrp, 1, DataKind::Words, MaxRunParams},
    {"RUP", Command::Rup, 1, DataKind::None, 0},
    {"WUP", Command::Wup, 1, DataKind::Words, 1},
    {"RPD", Command::Rpd, 2, DataKind::None, 0},
    {"WPD", Command::Wpd, 2, DataKind::Words, PatternRegisters},
    {"RSD", Command::Rsd, 3, DataKind::None, 0},
    {"WSD", Command::Wsd, 3, DataKind::Words, SegmentRegisters},
    {"RTD", Command::Rtd, 1, DataKind::None, 0},
    {"WTD", Command::Wtd, 1, DataKind::Text, 1},
}};

constexpr std::size_t HeaderSize = 7;  // STX, station, command
constexpr std::size_t TrailerSize = 3; // ETX CR LF
// A comma and four digits.
constexpr std::size_t NumberFieldSize = 5;

bool isDigit(std::uint8_t b)
{
    return b >= '0' && b <= '9';
}

} // namespace

std::optional<int> readDigits4(std::span<const std::uint8_t> text)
{
    if (text.size() < 4 || !std::all_of(text.begin(), text.begin() + 4, isDigit))
        return std::nullopt;
    return (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
}

const CommandLayout *findCommand(std::span<const std::uint8_t> letters)
{
    if (letters.size() < 3)
        return nullptr;
    const auto it = std::find_if(Layouts.begin(), Layouts.end(), [&](const CommandLayout &l) {
        return std::equal(letters.begin(), letters.begin() + 3, l.letters);
    });
    return it == Layouts.end() ? nullptr : &*it;
}

std::size_t writeRequestLength(const CommandLayout &layout, int reg)
{
    std::size_t dataSize = 0;
    if (layout.data == DataKind::Text)
        dataSize = TextFieldSize;
    else if (layout.data == DataKind::Words)
        dataSize = 2 * static_cast<std::size_t>(reg == 0 ? layout.wordsWhenAll : 1);
    // The 1 is the comma before the data. WPD to register 0 gives 7 + 5 * 2 + 1 + 2 * 81 + 3 = 183
    // bytes; to a single register it gives 23.
    return HeaderSize + NumberFieldSize * static_cast<std::size_t>(layout.numberFields) + 1 +
           dataSize + TrailerSize;
}

ParsedRequest parseRequest(std::span<const std::uint8_t> frame)
{
    // The size test must come first, because the fixed indexes after it rely on at least ten
    // bytes.
    if (frame.size() < HeaderSize + TrailerSize || frame[0] != Stx ||
        frame[frame.size() - 3] != Etx || frame[frame.size() - 2] != Cr ||
        frame[frame.size() - 1] != Lf ||
        !std::all_of(frame.begin() + 1, frame.begin() + 4, isDigit))
        return NotAFrame{};

    const int station = (frame[1] - '0') * 100 + (frame[2] - '0') * 10 + (frame[3] - '0');
    // From here on the station is known, so failures can be answered. BadLayout is the preset code
    // for the early returns below.
    RejectedRequest rejected{station, std::string(frame.begin() + 4, frame.begin() + 7),
                             ErrorCode::BadLayout};
    const CommandLayout *layout = findCommand(frame.subspan(4, 3));
    if (!layout) {
        rejected.code = ErrorCode::UnknownCommand;
        return rejected;
    }

    const std::span<const std::uint8_t> body =
        frame.subspan(HeaderSize, frame.size() - HeaderSize - TrailerSize);
    std::size_t pos = 0;
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < layout->numberFields; ++i) {
        if (body.size() < pos + NumberFieldSize || body[pos] != ',')
            return rejected;
        const auto value = readDigits4(body.subspan(pos + 1));
        if (!value)
            return rejected;
        numbers[i] = *value;
        pos += NumberFieldSize;
    }

    Request request;
    request.station = station;
    request.layout = layout;
    // The register is the last number whatever their count: RSD,0002,0005,0007 gives pattern 2,
    // segment 5, register 7. Numbers a command lacks stay 0.
    request.reg = layout->numberFields > 0 ? numbers[layout->numberFields - 1] : 0;
    request.pattern = layout->numberFields >= 2 ? numbers[0] : 0;
    request.segment = layout->numberFields == 3 ? numbers[1] : 0;
    if (layout->data != DataKind::None) {
        if (body.size() <= pos || body[pos] != ',')
            return rejected;
        request.data.assign(body.begin() + static_cast<std::ptrdiff_t>(pos) + 1, body.end());
    } else if (pos != body.size()) {
        // Bytes left over after the last number make a request without data malformed.
        return rejected;
    }
    return request;
}

} // namespace vq742sim
