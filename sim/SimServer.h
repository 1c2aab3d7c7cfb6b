#pragma once

#include "ControllerModel.h"
#include "FaultControl.h"
#include "RequestFramer.h"
#include "SerialLine.h"
#include "SimOptions.h"

#include <atomic>
#include <chrono>
#include <random>

namespace vq742sim {

// Reads requests from the line, answers them, and sends the replies paced and faulted
// as asked. One request at a time, as a controller on a half-duplex line.
class SimServer
{
public:
    SimServer(const SimOptions &options, SerialLine &line);

    // Runs until `stop` is set or the line fails; returns the process exit code.
    int run(const std::atomic<bool> &stop);

private:
    using Clock = std::chrono::steady_clock;

    void handleFrame(const Bytes &frame, const std::atomic<bool> &stop);
    bool send(const TransmitPlan &plan, const std::atomic<bool> &stop);
    // The bytes paced, with a pause at each break, logged as `direction`; false when the line
    // or a stop broke them off.
    bool writePieces(std::span<const std::uint8_t> bytes, std::span<const Break> breaks,
                     const std::string &direction, const std::atomic<bool> &stop);
    bool writePaced(std::span<const std::uint8_t> bytes, const std::atomic<bool> &stop);
    // The speed the line's bytes are paced at, both ways; 0 for none.
    int pacedBaud() const;
    // Notes `bytes` just read, at that speed still on their way in.
    void receiving(std::size_t bytes);
    void log(const std::string &text) const;
    void logBytes(const std::string &direction, std::span<const std::uint8_t> bytes) const;

    const SimOptions &m_options;
    SerialLine &m_line;
    ControllerModel m_model;
    RequestFramer m_framer;
    FaultControl m_faults;
    std::mt19937 m_rng;
    Clock::time_point m_modelTime;
    Clock::time_point m_lastReceived;
    // When the last byte read has come in at the paced speed: a reply starts no sooner.
    Clock::time_point m_requestArrives;
    // Where the next paced write starts at the earliest: after the request and the answer.
    Clock::time_point m_pacedFrom;
    Clock::time_point m_lastWritten; // for --timing: when the last piece went out
    bool m_lineLost = false;         // the line could not be brought back after a hang-up
};

} // namespace vq742sim
