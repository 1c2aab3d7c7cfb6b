#include "SimServer.h"

#include "Responder.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

namespace vq742sim {

namespace {

// A controller drops a request that stops arriving part-way after this much silence.
constexpr auto RequestIdleDrop = std::chrono::milliseconds(300);
// The longest wait on a quiet line, and so roughly how long a stop request can go unnoticed there.
constexpr int PollMs = 250;
// Turns baud into bytes per second for pacing: 9600 baud gives 960.
constexpr int BitsPerByte = 10;
constexpr auto PaceSlice = std::chrono::milliseconds(5);
constexpr auto StreamPause = std::chrono::milliseconds(100);

// Sleeps in short steps so that a stop request is noticed.
bool sleepUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool> &stop)
{
    while (!stop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(50), until - std::chrono::steady_clock::now()));
    return !stop;
}

bool sleepFor(std::chrono::milliseconds duration, const std::atomic<bool> &stop)
{
    return sleepUntil(std::chrono::steady_clock::now() + duration, stop);
}

} // namespace

// Options and line are held by reference and must outlive the server. The model's clock starts
// here, so the first frame advances it by the time since construction.
SimServer::SimServer(const SimOptions &options, SerialLine &line)
    : m_options(options), m_line(line), m_model(options.firmware),
      m_faults(options.faults, options.controlPath), m_rng(options.seed), m_modelTime(Clock::now()),
      m_lastReceived(Clock::now())
{}

void SimServer::log(const std::string &text) const
{
    std::fprintf(stderr, "vq742-sim: %s\n", text.c_str());
}

void SimServer::logBytes(const std::string &direction, std::span<const std::uint8_t> bytes) const
{
    if (!m_options.verbose)
        return;
    std::string hex;
    hex.reserve(bytes.size() * 3);
    for (const std::uint8_t b : bytes) {
        constexpr char digits[] = "0123456789ABCDEF";
        hex += ' ';
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    std::fprintf(stderr, "vq742-sim: %s %zu bytes:%s\n", direction.c_str(), bytes.size(),
                 hex.c_str());
}

int SimServer::run(const std::atomic<bool> &stop)
{
#ifdef __linux__
    // Paced sleeps end on time: the default slack of 50 us a sleep would add up over the ten
    // thousand exchanges of a backup.
    prctl(PR_SET_TIMERSLACK, 1UL);
#endif
    while (!stop) {
        if (m_lineLost) {
            log("giving up: the line is gone and could not be opened again");
            return 1;
        }
        const bool pending = m_framer.hasPartial();
        const auto wait = m_line.waitReadable(pending ? 50 : PollMs);
        if (wait == SerialLine::Wait::Failed) {
            log("the line failed");
            return 1;
        }
        if (wait == SerialLine::Wait::Readable) {
            const Bytes bytes = m_line.readAvailable();
            m_lastReceived = Clock::now();
            receiving(bytes.size());
            const int baud = m_options.requiredBaud;
            if (baud != 0 && !m_line.isDevice() && m_line.lineBaud() != baud) {
                logBytes("ignored at a mismatched line speed", bytes);
                continue;
            }
            m_framer.feed(bytes);
            while (const auto frame = m_framer.next()) {
                handleFrame(*frame, stop);
                if (m_lineLost)
                    break;
            }
        } else if (pending && Clock::now() - m_lastReceived > RequestIdleDrop) {
            if (const auto frame = m_framer.flushIdle()) {
                handleFrame(*frame, stop);
                while (!m_lineLost) {
                    const auto next = m_framer.next();
                    if (!next)
                        break;
                    handleFrame(*next, stop);
                }
            }
        }
    }
    return 0;
}

void SimServer::handleFrame(const Bytes &frame, const std::atomic<bool> &stop)
{
    logBytes("RX", frame);
    const auto now = Clock::now();
    m_model.advance(std::chrono::duration<double>(now - m_modelTime).count());
    m_modelTime = now;

    auto reply = answerRequest(m_model, m_options.stations, frame);
    // The adapter hands back whatever the PC sends, also a request that nobody answers.
    const bool echo = m_options.echo;
    const bool answered = reply.has_value();
    if (!answered && !echo)
        return;
    std::vector<std::string> warnings;
    const std::string letters(frame.begin() + 4, frame.begin() + 7);
    const std::vector<Fault> faults = m_faults.take(
        letters, warnings, [&](const Fault &f) { return isEchoFault(f) ? echo : answered; });
    for (const std::string &w : warnings)
        log(w);
    if (echo) {
        const TransmitPlan plan = planEcho(frame, faults, m_rng);
        if (!writePieces(plan.bytes, plan.breaks, "echo", stop)) {
            log("the line did not take the echo");
            return;
        }
    }
    if (!answered)
        return;
    // A write acknowledged as usual, but not kept.
    if (std::any_of(faults.begin(), faults.end(),
                    [](const Fault &f) { return f.kind == FaultKind::KeepOld; }))
        m_model.takeBackWrites();
    // A read answered as though it asked for another register, as a late reply to an earlier
    // request would be; a read changes nothing, so it is simply asked again.
    for (const Fault &f : faults) {
        if (f.kind == FaultKind::Register) {
            const Bytes other = withRegister(frame, f.count);
            if (other != frame)
                reply = answerRequest(m_model, m_options.stations, other);
        }
    }
    if (!reply)
        return;
    const TransmitPlan plan = planTransmission(*reply, faults, m_rng);
    if (plan.silent) {
        log("no reply to " + letters + " (fault)");
        return;
    }
    // The echo's pacing spent the request's wire time, as the adapter hands its bytes back
    // while they pass; without it the reply goes out once the request's last byte is in and
    // the answer is made, the time that took counted from there.
    m_pacedFrom = echo ? Clock::now() : std::max(m_requestArrives, now) + (Clock::now() - now);
    if (send(plan, stop) && m_options.timing) {
        // From the read that completed the request to the reply's last byte on the line.
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(m_lastWritten - m_lastReceived);
        std::fprintf(stderr, "vq742-sim: turnaround %s %lld us\n", letters.c_str(),
                     static_cast<long long>(us.count()));
    }
}

bool SimServer::send(const TransmitPlan &plan, const std::atomic<bool> &stop)
{
    if (plan.delayBeforeMs > 0) {
        m_pacedFrom =
            std::max(m_pacedFrom, Clock::now()) + std::chrono::milliseconds(plan.delayBeforeMs);
        if (!sleepUntil(m_pacedFrom, stop))
            return false;
    }
    bool ok = writePieces(plan.bytes, plan.breaks, "TX", stop);
    if (!ok)
        log("the line did not take the reply");
    if (ok && plan.streamMs > 0 && !plan.streamBytes.empty()) {
        // A device that goes on talking: after a pause that lets the reply stand alone, the
        // reply again and again, logged only in sum.
        ok = sleepFor(StreamPause, stop);
        const auto until = Clock::now() + std::chrono::milliseconds(plan.streamMs);
        long long streamed = 0;
        while (ok && !stop && Clock::now() < until) {
            ok = writePaced(plan.streamBytes, stop);
            streamed += static_cast<long long>(plan.streamBytes.size());
        }
        log("streamed " + std::to_string(streamed) + " bytes");
    }
    if (plan.hangUpAfter) {
        m_line.drain();
        std::string error;
        if (!m_line.hangUp(error)) {
            log("hang-up: cannot open the line again: " + error);
            m_framer.clear();
            m_lineLost = true;
            return false;
        }
        m_framer.clear();
        log("hung up; now " + m_line.description());
    }
    return ok;
}

bool SimServer::writePieces(std::span<const std::uint8_t> bytes, std::span<const Break> breaks,
                            const std::string &direction, const std::atomic<bool> &stop)
{
    std::size_t at = 0;
    bool ok = true;
    for (std::size_t i = 0; ok && i <= breaks.size(); ++i) {
        const std::size_t end = i < breaks.size() ? breaks[i].offset : bytes.size();
        ok = writePaced(bytes.subspan(at, end - at), stop);
        if (ok && i < breaks.size()) {
            m_line.drain();
            ok = sleepFor(std::chrono::milliseconds(breaks[i].pauseMs), stop);
        }
        at = end;
    }
    logBytes(ok ? direction : direction + " broken off", bytes.subspan(0, at));
    return ok;
}

int SimServer::pacedBaud() const
{
    if (m_options.pacing == Pacing::Fixed)
        return m_options.paceBaud;
    if (m_options.pacing == Pacing::Line && !m_line.isDevice())
        return m_line.lineBaud();
    return 0;
}

void SimServer::receiving(std::size_t bytes)
{
    const int baud = pacedBaud();
    if (baud <= 0) {
        m_requestArrives = m_lastReceived;
        return;
    }
    // A UART takes the bytes in one after the other: those read now follow those still
    // arriving.
    m_requestArrives = std::max(m_requestArrives, m_lastReceived) +
                       std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                           static_cast<double>(bytes) * BitsPerByte / baud));
}

bool SimServer::writePaced(std::span<const std::uint8_t> bytes, const std::atomic<bool> &stop)
{
    // The first piece of a reply starts where the request and the answer left the line; any
    // other, now.
    const auto from = std::exchange(m_pacedFrom, Clock::time_point{});
    const int baud = pacedBaud();
    if (baud <= 0) {
        const bool ok = m_line.write(bytes);
        m_lastWritten = Clock::now();
        return ok;
    }

    // Written in slices, each when its last byte would have come in over the line, so that
    // the reply is whole no sooner than over a UART; against a fixed start so the average rate
    // stays exact.
    const double bytesPerSecond = static_cast<double>(baud) / BitsPerByte;
    const auto sliceBytes = std::max<std::size_t>(
        1, static_cast<std::size_t>(bytesPerSecond *
                                    std::chrono::duration<double>(PaceSlice).count()));
    const auto start = std::max(from, Clock::now());
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t n = std::min(sliceBytes, bytes.size() - done);
        if (!sleepUntil(
                start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                            static_cast<double>(done + n) / bytesPerSecond)),
                stop))
            return false;
        if (!m_line.write(bytes.subspan(done, n)))
            return false;
        m_lastWritten = Clock::now();
        done += n;
    }
    return true;
}

} // namespace vq742sim
