/*
 * Turns one framed request into the bytes of its reply, applying a write to the model on the way.
 * answerRequest parses the frame, stays silent if it is no request or names a station not served,
 * and passes a rejected one to refusal. A parsed one goes to answer, which picks the builder for
 * its command. Register commands share registerExchange, with lambdas tying it to one kind of
 * register; texts, current values and the display have their own builders. Replies grow by
 * appending in wire order: header, echoed numbers if the command has them, data, trailer.
 */
#include "Responder.h"

#include "DisplayRenderer.h"
#include "RequestParser.h"

#include <algorithm>
#include <string_view>

namespace vq742sim {

namespace {

void appendText(Bytes &out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// Writes value as fixed-width decimal, highest digit first: 485 in 3 digits divides by 100, 10 and
// 1 and gives "485", and 7 gives "007". Digits beyond the width are lost from the top, so 1234 in
// 3 digits would give "234". A negative value does not yield digits, which is why echoed skips
// negative numbers.
void appendDigits(Bytes &out, int value, int digits)
{
    for (int d = digits - 1; d >= 0; --d) {
        int divisor = 1;
        for (int i = 0; i < d; ++i)
            divisor *= 10;
        out.push_back(static_cast<std::uint8_t>('0' + value / divisor % 10));
    }
}

// Words go out high byte first, so 0x0102 is sent as 01 02. wordAt reads them back in the same
// order, and the two must stay in step.
void appendWord(Bytes &out, std::uint16_t word)
{
    out.push_back(static_cast<std::uint8_t>(word >> 8));
    out.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

void appendTrailer(Bytes &out)
{
    out.insert(out.end(), {Etx, Cr, Lf});
}

// i counts words from 0, not registers from 1. The caller has to know that bytes 2*i and 2*i+1
// exist; registerExchange compares the data size before it gets here.
std::uint16_t wordAt(const Bytes &data, std::size_t i)
{
    return static_cast<std::uint16_t>(data[2 * i] << 8 | data[2 * i + 1]);
}

Bytes header(int station, std::string_view letters, std::string_view status = ",OK,")
{
    // Reserved ahead: GCC 12 at -O3 otherwise sees the vector's first growths as overflows.
    Bytes out;
    out.reserve(1 + 3 + letters.size() + status.size());
    out.push_back(Stx);
    appendDigits(out, station, 3);
    appendText(out, letters);
    appendText(out, status);
    return out;
}

// A refusal's data is its error code.
Reply refusal(int station, std::string_view letters, ErrorCode code)
{
    // The offset is taken after the header and before the code, so it points at the first of the
    // two code digits.
    Reply reply{header(station, letters, ",NG,"), 0};
    reply.dataOffset = reply.bytes.size();
    appendDigits(reply.bytes, static_cast<int>(code), 2);
    appendTrailer(reply.bytes);
    return reply;
}

// Echoes of the request's numbers, as the reply carries them before its data.
struct Echo
{
    // -1 means the command has no such number and leaves it out of the echo. The register has no
    // such mark and is written every time.
    int pattern = -1;
    int segment = -1;
    int reg = 0;
    bool separatorAfter = true;
};

// Pattern 2, segment 5, register 0 gives "0002,0005,0000," after the header; with pattern and
// segment at -1 only "0000," remains.
Bytes echoed(const Request &r, const Echo &e)
{
    Bytes out = header(r.station, r.layout->letters);
    for (const int n : {e.pattern, e.segment}) {
        if (n >= 0) {
            appendDigits(out, n, 4);
            out.push_back(',');
        }
    }
    appendDigits(out, e.reg, 4);
    if (e.separatorAfter)
        out.push_back(',');
    return out;
}

// A write acknowledgement echoes the numbers and carries no data; faults that spoil data
// spoil the echo instead.
Reply acknowledgement(const Request &r, Echo e)
{
    // Without the separator, ETX follows the last register digit directly. e is a copy, so the
    // caller's Echo is unchanged.
    e.separatorAfter = false;
    Reply reply{echoed(r, e), 0};
    // The header is built a second time just to measure it, because echoed has already put the
    // numbers behind it.
    reply.dataOffset = header(r.station, r.layout->letters).size();
    appendTrailer(reply.bytes);
    return reply;
}

// A read of registers first..first+count-1 through get(reg).
template <typename Get>
Reply wordsReply(const Request &r, const Echo &e, int first, int count, Get get)
{
    Reply reply{echoed(r, e), 0};
    reply.dataOffset = reply.bytes.size();
    for (int reg = first; reg < first + count; ++reg)
        appendWord(reply.bytes, get(reg));
    appendTrailer(reply.bytes);
    return reply;
}

// Register reads and writes share one shape: register 0 is all `count` registers.
template <typename Get, typename Set>
Reply registerExchange(const Request &r, const Echo &e, int count, bool isWrite, Get get, Set set)
{
    // With a count of 13, a read of register 0 returns 13 words, register 13 returns one, and
    // register 14 is refused as out of range. The range is tested before the data length, so a
    // write that is wrong in both gets OutOfRange.
    const bool all = r.reg == 0;
    if (r.reg > count)
        return refusal(r.station, r.layout->letters, ErrorCode::OutOfRange);
    if (!isWrite)
        return all ? wordsReply(r, e, 1, count, get) : wordsReply(r, e, r.reg, 1, get);

    // The length for a write to all registers comes from the command's layout, while count may
    // depend on the firmware. Words past count are accepted but not stored. wordsWhenAll must not
    // be below count, since the loop below reads count words. Nothing is set until the length has
    // matched, so a refused write leaves the registers as they were.
    const std::size_t words = all ? static_cast<std::size_t>(r.layout->wordsWhenAll) : 1;
    if (r.data.size() != 2 * words)
        return refusal(r.station, r.layout->letters, ErrorCode::BadLayout);
    if (all) {
        for (int reg = 1; reg <= count; ++reg)
            set(reg, wordAt(r.data, static_cast<std::size_t>(reg - 1)));
    } else {
        set(r.reg, wordAt(r.data, 0));
    }
    return acknowledgement(r, e);
}

Reply currentValuesReply(const ControllerModel &model, const Request &r)
{
    // One snapshot feeds the whole reply. The order and width of the appends are the wire layout:
    // twelve words and eleven further bytes make 35 data bytes, and the long form adds ten for 45.
    // A field moved or widened here shifts all that follow it.
    const CurrentValues v = model.currentValues();
    Reply reply{header(r.station, r.layout->letters), 0};
    reply.dataOffset = reply.bytes.size();
    Bytes &out = reply.bytes;
    for (const std::uint16_t w :
         {v.tSv, v.tPv, v.tMv, v.hSv, v.hPv, v.hMv, v.inputStatus, v.tempStatus, v.alarmStatus,
          v.relays, v.outputs, v.digitalInputs})
        appendWord(out, w);
    out.push_back(v.runMode);
    appendWord(out, v.runHours);
    out.push_back(v.runMinutes);
    out.push_back(v.runSeconds);
    appendWord(out, v.segmentRunHours);
    out.push_back(v.segmentRunMinutes);
    appendWord(out, v.segmentFinishHours);
    out.push_back(v.segmentFinishMinutes);
    if (hasLongCurrentValues(model.firmware())) {
        appendWord(out, v.runPattern);
        out.push_back(v.runSegment);
        appendWord(out, v.repeatCount);
        appendWord(out, v.repeatNumber);
        out.push_back(v.linkCount);
        out.push_back(v.linkNumber);
        out.push_back(v.upSteadyDownWait);
    }
    appendTrailer(out);
    return reply;
}

Reply displayReply(const ControllerModel &model, const Request &r)
{
    const Bytes pixels = renderDisplay(model.currentValues());
    Reply reply{header(r.station, r.layout->letters), 0};
    reply.dataOffset = reply.bytes.size();
    // Room for the pixels and the three trailer bytes is made at once, so the row inserts need not
    // regrow the buffer.
    reply.bytes.reserve(reply.bytes.size() + pixels.size() + 3);
    // Sent bottom row first: the receiver stores rows as they come into a bottom-up bitmap.
    for (int row = DisplayHeight - 1; row >= 0; --row) {
        // The first row sent is 239, which starts at pixel byte 239 * 320 = 76480; the last is row
        // 0.
        const auto begin = pixels.begin() + static_cast<long>(row) * DisplayWidth;
        reply.bytes.insert(reply.bytes.end(), begin, begin + DisplayWidth);
    }
    appendTrailer(reply.bytes);
    return reply;
}

Reply textReply(ControllerModel &model, const Request &r)
{
    // The count follows the firmware's pattern limit: 8 + 3 + 100 = 111 texts from 2.20 on, 311
    // before. Register 0 reads them all but cannot be written.
    const int count = textRegisterCount(model.firmware());
    const bool isWrite = r.layout->command == Command::Wtd;
    if (r.reg > count || (isWrite && r.reg == 0))
        return refusal(r.station, r.layout->letters, ErrorCode::OutOfRange);
    if (isWrite) {
        // The field has to arrive at its full 29 bytes; a shorter text is refused, not padded.
        if (r.data.size() != TextFieldSize)
            return refusal(r.station, r.layout->letters, ErrorCode::BadLayout);
        TextField field{};
        std::copy(r.data.begin(), r.data.end(), field.begin());
        model.setText(r.reg, field);
        return acknowledgement(r, Echo{-1, -1, r.reg});
    }
    Reply reply{echoed(r, Echo{-1, -1, r.reg}), 0};
    reply.dataOffset = reply.bytes.size();
    const int first = r.reg == 0 ? 1 : r.reg;
    const int last = r.reg == 0 ? count : r.reg;
    for (int reg = first; reg <= last; ++reg) {
        const TextField &t = model.text(reg);
        reply.bytes.insert(reply.bytes.end(), t.begin(), t.end());
    }
    appendTrailer(reply.bytes);
    return reply;
}

Reply answer(ControllerModel &model, const Request &r)
{
    const Firmware fw = model.firmware();
    // Computed for every command but tested only by those that carry a pattern or segment; for
    // others the fields may still be 0.
    const bool patternOk = r.pattern >= 1 && r.pattern <= maxPatternNo(fw);
    const bool segmentOk = r.segment >= 1 && r.segment <= SegmentsPerPattern;
    const int p = r.pattern;
    const int s = r.segment;
    switch (r.layout->command) {
    case Command::Who: {
        Reply reply{header(r.station, r.layout->letters), 0};
        reply.dataOffset = reply.bytes.size();
        appendText(reply.bytes, whoText(fw));
        appendTrailer(reply.bytes);
        return reply;
    }
    case Command::Rcv:
        return currentValuesReply(model, r);
    case Command::Rcs:
        return displayReply(model, r);
    case Command::Rrp:
    case Command::Wrp:
        return registerExchange(
            r, Echo{-1, -1, r.reg}, runParamCount(fw), r.layout->command == Command::Wrp,
            [&](int reg) { return model.runParam(reg); },
            [&](int reg, std::uint16_t v) { model.setRunParam(reg, v); });
    case Command::Rup:
    case Command::Wup:
        // Has to come before registerExchange, which would take register 0 as a write to all user
        // parameters.
        if (r.layout->command == Command::Wup && r.reg == 0)
            return refusal(r.station, r.layout->letters, ErrorCode::OutOfRange);
        return registerExchange(
            r, Echo{-1, -1, r.reg}, userParamCount(fw), r.layout->command == Command::Wup,
            [&](int reg) { return model.userParam(reg); },
            [&](int reg, std::uint16_t v) { model.setUserParam(reg, v); });
    case Command::Rpd:
    case Command::Wpd:
        // The lambdas below pass p to the model as it is, so the pattern is checked before they
        // can run.
        if (!patternOk)
            return refusal(r.station, r.layout->letters, ErrorCode::OutOfRange);
        return registerExchange(
            r, Echo{p, -1, r.reg}, PatternRegisters, r.layout->command == Command::Wpd,
            [&](int reg) { return model.patternRegister(p, reg); },
            [&](int reg, std::uint16_t v) { model.setPatternRegister(p, reg, v); });
    case Command::Rsd:
    case Command::Wsd:
        if (!patternOk || !segmentOk)
            return refusal(r.station, r.layout->letters, ErrorCode::OutOfRange);
        return registerExchange(
            r, Echo{p, s, r.reg}, SegmentRegisters, r.layout->command == Command::Wsd,
            [&](int reg) { return model.segmentRegister(p, s, reg); },
            [&](int reg, std::uint16_t v) { model.setSegmentRegister(p, s, reg, v); });
    case Command::Rtd:
    case Command::Wtd:
        return textReply(model, r);
    }
    return refusal(r.station, r.layout->letters, ErrorCode::UnknownCommand);
}

} // namespace

std::string whoText(Firmware firmware)
{
    return "VQ742 TEMP/HUMI CONTROLLER F/W V" + firmwareText(firmware);
}

std::optional<Reply> answerRequest(ControllerModel &model, const std::vector<int> &stations,
                                   std::span<const std::uint8_t> frame)
{
    // Runs for every frame, including those that get no answer.
    model.beginRequest();
    const ParsedRequest parsed = parseRequest(frame);
    if (std::holds_alternative<NotAFrame>(parsed))
        return std::nullopt;
    const int station = std::holds_alternative<Request>(parsed)
                            ? std::get<Request>(parsed).station
                            : std::get<RejectedRequest>(parsed).station;
    // Checked before refusal, so a malformed request for another station draws silence and not an
    // ",NG," reply.
    if (std::find(stations.begin(), stations.end(), station) == stations.end())
        return std::nullopt;
    if (const auto *rejected = std::get_if<RejectedRequest>(&parsed))
        return refusal(rejected->station, rejected->letters, rejected->code);
    return answer(model, std::get<Request>(parsed));
}

} // namespace vq742sim
