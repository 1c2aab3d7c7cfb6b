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

constexpr std::array<KindName, 13> KindNames{{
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
}};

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

std::optional<int> number(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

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
        if (!size || *size == 0)
            return false;
        fault.chunkSizes.push_back(*size);
        sizes = comma == std::string_view::npos ? std::string_view{} : sizes.substr(comma + 1);
    }
    return !fault.chunkSizes.empty();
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
    } else if (f.kind == FaultKind::Chunks) {
        if (i >= w.size() || !parseChunks(w[i++], f)) {
            result.error = "chunks needs sizes such as 5,30 or 10* or random: " + std::string(line);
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
    case FaultKind::HangUp:
        f.bytes = numbers[0];
        break;
    default:
        break;
    }
    return result;
}

bool faultApplies(const Fault &fault, std::string_view letters)
{
    return fault.command.empty() || fault.command == letters;
}

TransmitPlan planTransmission(const Reply &reply, std::span<const Fault> faults, std::mt19937 &rng)
{
    TransmitPlan plan;
    const auto has = [&](FaultKind kind) {
        return std::any_of(faults.begin(), faults.end(),
                           [&](const Fault &f) { return f.kind == kind; });
    };
    if (has(FaultKind::NoReply)) {
        plan.silent = true;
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
        case FaultKind::Chunks: {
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
            break;
        }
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
        case FaultKind::StxLfInData:
        case FaultKind::Double:
        case FaultKind::Station:
        case FaultKind::Command:
            break;
        }
    }
    plan.bytes.resize(length);
    for (const auto &[offset, pause] : pauses) {
        if (offset > 0 && offset < length)
            plan.breaks.push_back(Break{offset, pause});
    }
    return plan;
}

} // namespace vq742sim
