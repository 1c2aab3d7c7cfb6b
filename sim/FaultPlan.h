#pragma once

#include "Bytes.h"
#include "Responder.h"

#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq742sim {

enum class FaultKind {
    NoReply,
    Cut,
    Chunks,
    DelayBefore,
    DelayInside,
    Garbage,
    StxLfInData,
    HangUp,
    Short,
    Double,
    Station,
    Command,
    NoiseAfter,
    Register,
    Foreign,
    Stream,
    // On what a write stores, not on the reply.
    KeepOld,
    // On the echo of the request (--echo), not on the reply.
    EchoDamage,
    EchoChunks
};

// One line of fault control, e.g. "once RCS chunks 5,30* 20".
struct Fault
{
    FaultKind kind = FaultKind::NoReply;
    bool once = false;
    std::string command;  // empty: every command
    int bytes = 0;        // cut, short, garbage, noise-after, hangup, delay-inside: a byte count
    int count = 0;        // register: the register answered; foreign: how many frames
    bool half = false;    // cut half: the first half of what would be sent
    int milliseconds = 0; // delay-before, delay-inside, chunks, foreign, stream: a pause or time
    std::vector<int> chunkSizes; // chunks and echo-chunks; their pause is in milliseconds
    bool repeatLastChunk = false;
    bool randomChunks = false;
    std::string replacement; // station: three digits; command: three letters
};

inline constexpr int DefaultChunkGapMs = 20;

struct FaultLine
{
    bool blank = false; // empty or a # comment
    Fault fault;
    std::string error; // set when the line is not understood
};

FaultLine parseFaultLine(std::string_view line);

bool faultApplies(const Fault &fault, std::string_view letters);

// Whether the fault acts on the echo of a request rather than on its reply.
bool isEchoFault(const Fault &fault);

// A pause in the reply before the byte at offset.
struct Break
{
    std::size_t offset = 0;
    int pauseMs = 0;
};

struct TransmitPlan
{
    bool silent = false;
    int delayBeforeMs = 0;
    Bytes bytes;               // what goes on the line, garbage included
    std::vector<Break> breaks; // ascending offsets within bytes, none at 0 or at the end
    bool hangUpAfter = false;
    // After the bytes above, more of them again and again for this long.
    int streamMs = 0;
    Bytes streamBytes;
};

// The read `frame` asks for, as though it named `registerNumber` in its last number field; the
// frame unchanged when it is no read or names no register.
Bytes withRegister(std::span<const std::uint8_t> frame, int registerNumber);

// All byte counts of the faults count the bytes as sent, garbage included.
TransmitPlan planTransmission(const Reply &reply, std::span<const Fault> faults, std::mt19937 &rng);

// The echo of a request frame, as an RS-485 adapter that hears its own transmission hands it
// back: the frame itself, spoiled and split by the echo faults among `faults`. Only the bytes
// and the breaks of the plan are used.
TransmitPlan planEcho(std::span<const std::uint8_t> frame, std::span<const Fault> faults,
                      std::mt19937 &rng);

} // namespace vq742sim
