#include "FaultPlan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

namespace vq742sim {

namespace {

constexpr std::size_t MaxRandomChunk = 512;
// Line noise before a reply; none of it can be taken for STX, ETX, CR or LF.
constexpr std::array<std::uint8_t, 5> GarbageBytes = {0xFF, 0x00, 0x55, 0x3F, 0xAA};

struct KindName
{
    std::string_view name;
    FaultKind kind;
    int numbers; // numeric arguments it takes
};

constexpr std::array<KindName, 20> KindNames{{
    {"noreply", FaultKind::NoReply, 0},
    {"cut", FaultKind::Cut, 1},
    {"chunks", FaultKind::Chunks, 0},
    {"delay-before", FaultKind::DelayBefore, 1},
    {"delay-inside", FaultKind::DelayInside, 2},
    {"garbage", FaultKind::Garbage, 1},
    {"stx-lf-in-data", FaultKind::StxLfInData, 0},
    {"hangup", FaultKind::HangUp, 1},
    {"short", FaultKind::Short, 1},
    {"double", FaultKind::Double, 0},
    {"station", FaultKind::Station, 0},
    {"command", FaultKind::Command, 0},
    {"cut-middle", FaultKind::Cut, 0},
    {"noise-after", FaultKind::NoiseAfter, 1},
    {"register", FaultKind::Register, 1},
    {"foreign", FaultKind::Foreign, 2},
    {"stream", FaultKind::Stream, 1},
    {"keep-old", FaultKind::KeepOld, 0},
    {"echo-damage", FaultKind::EchoDamage, 0},
    {"echo-chunks", FaultKind::EchoChunks, 0},
}};

// Another station's refusal of the same command: STX, station, letters, ",NG,01", ETX CR LF.
Bytes foreignFrame(const Bytes &reply)
{
    // The sender must differ from the station that replies: a reply from 001 gets a frame from
    // 002, and other replies get one from 001.
    const bool first = reply.size() >= 4 && reply[1] == '0' && reply[2] == '0' && reply[3] == '1';
    const std::string station = first ? "002" : "001";
    // The letters follow STX and three station digits, at offsets 4 to 6. A reply too short to
    // hold them gets "WHO" instead.
    const std::string letters =
        reply.size() >= 7 ? std::string(reply.begin() + 4, reply.begin() + 7) : "WHO";
    const std::string text = "\x02" + station + letters + ",NG,01\x03\r\n";
    return Bytes(text.begin(), text.end());
}

// The views point into the given line, so they are valid only as long as its text is. A carriage
// return counts as a blank, which lets files with CR LF line ends parse as well.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Accepts a word only if the whole of it is a number that fits an int and is not negative: "5x",
// "-5" and an empty word give nothing.
std::optional<int> number(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// Command words are upper case and fault names lower case, so an optional command before the name
// cannot be mistaken for it.
bool isCommandWord(std::string_view w)
{
    return w.size() == 3 &&
           std::all_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool isStationWord(std::string_view w)
{
    return w.size() == 3 &&
           std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Any three printable characters, so that a reply can carry a command that does not exist.
bool isLettersWord(std::string_view w)
{
    return w.size() == 3 &&
           std::all_of(w.begin(), w.end(), [](char c) { return c > ' ' && c < 127; });
}

// Reads "5,30" as two sizes, and "10*" as one size repeated to the end of the reply. A lone "*"
// leaves no sizes and fails.
bool parseChunks(std::string_view sizes, Fault &fault)
{
    if (sizes == "random") {
        fault.randomChunks = true;
        return true;
    }
    if (!sizes.empty() && sizes.back() == '*') {
        fault.repeatLastChunk = true;
        sizes.remove_suffix(1);
    }
    while (!sizes.empty()) {
        const auto comma = sizes.find(',');
        const auto size = number(sizes.substr(0, comma));
        // A zero size is refused because, when repeated, it would keep the chunk loop in
        // planTransmission() from ever moving forward.
        if (!size || *size == 0)
            return false;
        fault.chunkSizes.push_back(*size);
        sizes = comma == std::string_view::npos ? std::string_view{} : sizes.substr(comma + 1);
    }
    return !fault.chunkSizes.empty();
}

// The pauses a chunks fault puts into `total` bytes, at the end of each piece but the last.
void addChunkPauses(const Fault &f, std::size_t total, std::map<std::size_t, int> &pauses,
                    std::mt19937 &rng)
{
    std::size_t at = 0;
    std::size_t next = 0;
    while (true) {
        std::size_t size = 0;
        if (f.randomChunks)
            size = std::uniform_int_distribution<std::size_t>(1, MaxRandomChunk)(rng);
        else if (next < f.chunkSizes.size())
            size = static_cast<std::size_t>(f.chunkSizes[next++]);
        else if (f.repeatLastChunk)
            size = static_cast<std::size_t>(f.chunkSizes.back());
        else
            break;
        at += size;
        if (at >= total)
            break;
        pauses[at] += f.milliseconds;
    }
}

bool isFrameByte(std::uint8_t b)
{
    return b == Stx || b == Etx || b == Cr || b == Lf;
}

} // namespace

FaultLine parseFaultLine(std::string_view line)
{
    FaultLine result;
    std::vector<std::string_view> w = words(line);
    if (w.empty() || w.front().front() == '#') {
        result.blank = true;
        return result;
    }
    std::size_t i = 0;
    Fault &f = result.fault;
    if (w[i] == "once") {
        f.once = true;
        ++i;
    }
    if (i < w.size() && isCommandWord(w[i]))
        f.command = w[i++];
    const auto kind = i < w.size() ? std::find_if(KindNames.begin(), KindNames.end(),
                                                  [&](const KindName &k) { return k.name == w[i]; })
                                   : KindNames.end();
    if (kind == KindNames.end()) {
        result.error = "unknown fault: " + std::string(line);
        return result;
    }
    f.kind = kind->kind;
    const bool cutMiddle = kind->name == "cut-middle";
    ++i;

    std::vector<int> numbers;
    if (cutMiddle || (f.kind == FaultKind::Cut && i < w.size() && w[i] == "half")) {
        f.half = true;
        i += cutMiddle ? 0 : 1;
    } else if (f.kind == FaultKind::Station || f.kind == FaultKind::Command) {
        const bool station = f.kind == FaultKind::Station;
        if (i >= w.size() || !(station ? isStationWord(w[i]) : isLettersWord(w[i]))) {
            result.error = std::string(station ? "station needs three digits: "
                                               : "command needs three letters: ") +
                           std::string(line);
            return result;
        }
        f.replacement = w[i++];
    } else if (f.kind == FaultKind::Chunks || f.kind == FaultKind::EchoChunks) {
        if (i >= w.size() || !parseChunks(w[i++], f)) {
            result.error = std::string(kind->name) +
                           " needs sizes such as 5,30 or 10* or random: " + std::string(line);
            return result;
        }
        f.milliseconds = DefaultChunkGapMs;
        if (i < w.size()) {
            const auto gap = number(w[i++]);
            if (!gap) {
                result.error = "bad chunk gap: " + std::string(line);
                return result;
            }
            f.milliseconds = *gap;
        }
    } else {
        for (; i < w.size(); ++i) {
            const auto n = number(w[i]);
            if (!n) {
                result.error = "bad number in: " + std::string(line);
                return result;
            }
            numbers.push_back(*n);
        }
        if (static_cast<int>(numbers.size()) != kind->numbers) {
            result.error = "wrong number of arguments: " + std::string(line);
            return result;
        }
    }
    if (i != w.size()) {
        result.error = "extra words in: " + std::string(line);
        return result;
    }
    switch (f.kind) {
    case FaultKind::DelayBefore:
        f.milliseconds = numbers[0];
        break;
    case FaultKind::DelayInside:
        f.bytes = numbers[0];
        f.milliseconds = numbers[1];
        break;
    case FaultKind::Cut:
        f.bytes = f.half ? 0 : numbers[0];
        break;
    case FaultKind::Short:
    case FaultKind::Garbage:
    case FaultKind::NoiseAfter:
    case FaultKind::HangUp:
        f.bytes = numbers[0];
        break;
    case FaultKind::Register:
        if (numbers[0] > 9999) {
            result.error = "register needs at most four digits: " + std::string(line);
            return result;
        }
        f.count = numbers[0];
        break;
    case FaultKind::Foreign:
        f.count = numbers[0];
        f.milliseconds = numbers[1];
        break;
    case FaultKind::Stream:
        f.milliseconds = numbers[0];
        break;
    default:
        break;
    }
    return result;
}

// A fault without a command applies to each reply.
bool faultApplies(const Fault &fault, std::string_view letters)
{
    return fault.command.empty() || fault.command == letters;
}

bool isEchoFault(const Fault &fault)
{
    return fault.kind == FaultKind::EchoDamage || fault.kind == FaultKind::EchoChunks;
}

TransmitPlan planTransmission(const Reply &reply, std::span<const Fault> faults, std::mt19937 &rng)
{
    TransmitPlan plan;
    const auto has = [&](FaultKind kind) {
        return std::any_of(faults.begin(), faults.end(),
                           [&](const Fault &f) { return f.kind == kind; });
    };
    const auto foreign = std::find_if(faults.begin(), faults.end(),
                                      [](const Fault &f) { return f.kind == FaultKind::Foreign; });
    if (has(FaultKind::NoReply)) {
        // A device that talks without end sends line noise in place of its reply.
        for (const Fault &f : faults) {
            if (f.kind == FaultKind::Stream) {
                plan.streamMs += f.milliseconds;
                plan.streamBytes.assign(GarbageBytes.begin(), GarbageBytes.end());
            }
        }
        // Another station's traffic goes on even when this one keeps silent.
        plan.silent = (foreign == faults.end() || foreign->count == 0) && plan.streamMs == 0;
        if (foreign != faults.end()) {
            const Bytes other = foreignFrame(reply.bytes);
            for (int i = 0; i < foreign->count; ++i) {
                if (i > 0)
                    plan.breaks.push_back(Break{plan.bytes.size(), foreign->milliseconds});
                plan.bytes.insert(plan.bytes.end(), other.begin(), other.end());
            }
        }
        return plan;
    }

    // First what the reply says: its station, its command letters, STX and LF in its data.
    Bytes one = reply.bytes;
    std::vector<std::size_t> splits; // offsets in `one` where a piece must begin
    for (const Fault &f : faults) {
        if ((f.kind == FaultKind::Station || f.kind == FaultKind::Command) && one.size() >= 7) {
            const auto at = one.begin() + (f.kind == FaultKind::Station ? 1 : 4);
            std::copy(f.replacement.begin(), f.replacement.end(), at);
        } else if (f.kind == FaultKind::StxLfInData) {
            // A chunk ends with LF inside the data and the next begins with STX.
            const std::size_t dataBegin = std::min(reply.dataOffset, one.size());
            const std::size_t dataEnd = one.size() >= 3 ? one.size() - 3 : one.size();
            if (dataEnd >= dataBegin + 2) {
                const std::size_t mid = dataBegin + (dataEnd - dataBegin) / 2;
                one[mid - 1] = Lf;
                one[mid] = Stx;
                splits.push_back(mid);
            }
        }
    }

    // Then how often it goes out, and the noise before it.
    const int copies = has(FaultKind::Double) ? 2 : 1;
    std::size_t garbage = 0;
    for (const Fault &f : faults) {
        if (f.kind == FaultKind::Garbage)
            garbage += static_cast<std::size_t>(f.bytes);
    }
    plan.bytes.reserve(garbage + one.size() * copies);
    for (std::size_t i = 0; i < garbage; ++i)
        plan.bytes.push_back(GarbageBytes[i % GarbageBytes.size()]);
    std::map<std::size_t, int> pauses; // offset to pause; pauses at one offset add up
    for (int c = 0; c < copies; ++c) {
        for (const std::size_t split : splits)
            pauses[plan.bytes.size() + split] += DefaultChunkGapMs;
        plan.bytes.insert(plan.bytes.end(), one.begin(), one.end());
    }

    // Last how the bytes as sent are paced and where they stop.
    const std::size_t total = plan.bytes.size();
    std::size_t length = total;
    for (const Fault &f : faults) {
        switch (f.kind) {
        case FaultKind::DelayBefore:
            plan.delayBeforeMs += f.milliseconds;
            break;
        case FaultKind::DelayInside:
            pauses[static_cast<std::size_t>(f.bytes)] += f.milliseconds;
            break;
        case FaultKind::Chunks:
            addChunkPauses(f, total, pauses, rng);
            break;
        case FaultKind::Cut:
            length = std::min(length, f.half ? total / 2 : static_cast<std::size_t>(f.bytes));
            break;
        case FaultKind::Short:
            length = std::min(length, total - std::min(total, static_cast<std::size_t>(f.bytes)));
            break;
        case FaultKind::HangUp:
            length = std::min(length, static_cast<std::size_t>(f.bytes));
            plan.hangUpAfter = true;
            break;
        case FaultKind::NoReply:
        case FaultKind::Garbage:
        case FaultKind::NoiseAfter:
        case FaultKind::Register:
        case FaultKind::KeepOld:
        case FaultKind::Foreign:
        case FaultKind::Stream:
        case FaultKind::StxLfInData:
        case FaultKind::Double:
        case FaultKind::Station:
        case FaultKind::Command:
        case FaultKind::EchoDamage:
        case FaultKind::EchoChunks:
            break;
        }
    }
    plan.bytes.resize(length);
    for (const Fault &f : faults) {
        if (f.kind == FaultKind::NoiseAfter) {
            for (int i = 0; i < f.bytes; ++i)
                plan.bytes.push_back(GarbageBytes[std::size_t(i) % GarbageBytes.size()]);
        } else if (f.kind == FaultKind::Stream) {
            plan.streamMs += f.milliseconds;
            plan.streamBytes = one;
        }
    }
    for (const auto &[offset, pause] : pauses) {
        if (offset > 0 && offset < length)
            plan.breaks.push_back(Break{offset, pause});
    }

    // Another station's frames before the reply, one every so often; the reply follows as long
    // after the last.
    if (foreign != faults.end() && foreign->count > 0) {
        const Bytes other = foreignFrame(reply.bytes);
        Bytes bytes;
        std::vector<Break> breaks;
        for (int i = 0; i < foreign->count; ++i) {
            if (i > 0)
                breaks.push_back(Break{bytes.size(), foreign->milliseconds});
            bytes.insert(bytes.end(), other.begin(), other.end());
        }
        const std::size_t shift = bytes.size();
        if (!plan.bytes.empty())
            breaks.push_back(Break{shift, foreign->milliseconds});
        for (const Break &b : plan.breaks)
            breaks.push_back(Break{b.offset + shift, b.pauseMs});
        bytes.insert(bytes.end(), plan.bytes.begin(), plan.bytes.end());
        plan.bytes = std::move(bytes);
        plan.breaks = std::move(breaks);
    }
    return plan;
}

TransmitPlan planEcho(std::span<const std::uint8_t> frame, std::span<const Fault> faults,
                      std::mt19937 &rng)
{
    TransmitPlan plan;
    plan.bytes.assign(frame.begin(), frame.end());
    const bool damage = std::any_of(faults.begin(), faults.end(),
                                    [](const Fault &f) { return f.kind == FaultKind::EchoDamage; });
    if (damage && !plan.bytes.empty()) {
        // A collision spoils one byte past the first nine, so that the echo still begins as the
        // request did: the byte before ETX, or in a frame too short for that (WHO, RCV, RCS)
        // its LF. One bit flips; where that would make STX, ETX, CR or LF, another does, so
        // that the damage adds no frame byte.
        const std::size_t at =
            plan.bytes.size() >= 13 ? plan.bytes.size() - 4 : plan.bytes.size() - 1;
        const std::uint8_t flipped = plan.bytes[at] ^ 0x01;
        plan.bytes[at] = isFrameByte(flipped) ? plan.bytes[at] ^ 0x10 : flipped;
    }
    std::map<std::size_t, int> pauses;
    for (const Fault &f : faults) {
        if (f.kind == FaultKind::EchoChunks)
            addChunkPauses(f, plan.bytes.size(), pauses, rng);
    }
    for (const auto &[offset, pause] : pauses)
        plan.breaks.push_back(Break{offset, pause});
    return plan;
}

// Replaces the last four-digit field of a frame with another register number and leaves the length
// unchanged. A frame that does not have the expected form is returned as it was.
Bytes withRegister(std::span<const std::uint8_t> frame, int registerNumber)
{
    Bytes out(frame.begin(), frame.end());
    // STX, station, "R" and two letters, then ",NNNN" fields, ETX CR LF.
    if (out.size() < 7 + 5 + 3 || out[4] != 'R' || out[out.size() - 8] != ',')
        return out;
    // The last seven bytes are four digits and ETX CR LF. In the shortest frame accepted, 15
    // bytes, the comma is at 7 and the digits at 8 to 11.
    const std::size_t at = out.size() - 7;
    for (std::size_t i = 0; i < 4; ++i) {
        if (out[at + i] < '0' || out[at + i] > '9')
            return out;
    }
    int n = registerNumber;
    // Writes from the last digit to the first, which pads with zeros: 42 becomes "0042".
    for (std::size_t i = 4; i-- > 0; n /= 10)
        out[at + i] = static_cast<std::uint8_t>('0' + n % 10);
    return out;
}

} // namespace vq742sim
