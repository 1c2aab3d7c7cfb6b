#pragma once

#include "station/ExchangeRunner.h"
#include "station/RegisterBlock.h"
#include "station/StationFrames.h"
#include "textdata/TextField.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One station on the line, spoken to through the family frame functions and reply parsers.
// Each call is one exchange (with its retries); nothing means no good reply, and the runner's
// errorText() says why.
class StationClient
{
public:
    StationClient(ExchangeRunner &runner, int station);

    int station() const { return m_station; }
    ExchangeRunner &runner() { return m_runner; }

    // WHO; also sets the firmware every later request is shaped by.
    std::optional<Identification> identify();
    double firmware() const { return m_firmware; }
    FirmwareLimits limits() const { return FirmwareLimits::of(m_firmware); }

    // Every register of a block, or one of them.
    std::optional<BlockValues> readBlock(const RegisterBlock &block);
    std::optional<BlockValues> readOne(const RegisterBlock &block, int registerNumber);
    // Every register of each block in turn, each block asked for as soon as the one before it
    // has come, so that the line stays busy while `take` handles it. Ends at the first block
    // without a good reply or the first `take` that returns false, and returns its index
    // (blocks.size() when all were read and taken); the line is quiet again by then.
    qsizetype readBlocks(
        const QList<RegisterBlock> &blocks,
        const std::function<bool(const RegisterBlock &block, const BlockValues &values)> &take);

    // One register written; true once the controller acknowledged it.
    bool writeWord(const RegisterBlock &block, int registerNumber, quint16 raw);
    bool writeText(int registerNumber, const TextField &text);
    // A whole pattern or segment in one request.
    bool writeWholeBlock(const RegisterBlock &block, const QList<quint16> &words);

    // The present values as the monitor window reads them.
    std::optional<QByteArray> readCurrentValues();
    // The display capture's pixel bytes.
    std::optional<QByteArray> readCapture(const ExchangeRunner::Progress &progress);

private:
    // Sends a write, which a request that cannot be framed never reaches.
    bool sendFixed(const std::optional<FixedRequest> &request);

    ExchangeRunner &m_runner;
    int m_station;
    double m_firmware = 0;
};
