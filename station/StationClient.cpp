#include "station/StationClient.h"

#include "link/Frame.h"
#include "link/RegisterCommand.h"
#include "monitor/CurrentValues.h"
#include "monitor/DisplayCapture.h"

StationClient::StationClient(ExchangeRunner &runner, int station)
    : m_runner(runner), m_station(station)
{}

std::optional<Identification> StationClient::identify()
{
    const std::optional<QByteArray> frame = m_runner.assembled(
        StationFrames::identifyRequest(m_station), &StationFrames::isIdentification);
    if (!frame)
        return std::nullopt;
    const Identification id = StationFrames::identification(*frame);
    m_firmware = id.firmware;
    return id;
}

std::optional<BlockValues> StationClient::readBlock(const RegisterBlock &block)
{
    return readOne(block, AllRegisters);
}

std::optional<BlockValues> StationClient::readOne(const RegisterBlock &block, int registerNumber)
{
    const FixedRequest request =
        StationFrames::readRequest(m_station, block, registerNumber, limits());
    const std::optional<QByteArray> reply =
        m_runner.fixedLength(request.frame, request.replyLength, request.echoedAddresses);
    if (!reply)
        return std::nullopt;
    return StationFrames::readValues(block, registerNumber, limits(), *reply);
}

qsizetype StationClient::readBlocks(
    const QList<RegisterBlock> &blocks,
    const std::function<bool(const RegisterBlock &block, const BlockValues &values)> &take)
{
    const FirmwareLimits firmware = limits();
    const auto queue = [&](qsizetype i) {
        const FixedRequest request =
            StationFrames::readRequest(m_station, blocks.at(i), AllRegisters, firmware);
        return m_runner.queueFixedRead(request.frame, request.replyLength, request.echoedAddresses);
    };
    quint64 next = blocks.isEmpty() ? 0 : queue(0);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const quint64 asked = next;
        if (i + 1 < blocks.size())
            next = queue(i + 1);
        const std::optional<QByteArray> reply = m_runner.waitFor(asked);
        if (!reply || !take(blocks.at(i), StationFrames::readValues(blocks.at(i), AllRegisters,
                                                                    firmware, *reply))) {
            m_runner.settle();
            return i;
        }
    }
    return blocks.size();
}

bool StationClient::writeWord(const RegisterBlock &block, int registerNumber, quint16 raw)
{
    return sendFixed(StationFrames::wordWriteRequest(m_station, block, registerNumber, raw));
}

bool StationClient::writeText(int registerNumber, const TextField &text)
{
    return sendFixed(StationFrames::textWriteRequest(m_station, registerNumber, text));
}

bool StationClient::writeWholeBlock(const RegisterBlock &block, const QList<quint16> &words)
{
    return sendFixed(StationFrames::wholeBlockWriteRequest(m_station, block, words));
}

bool StationClient::sendFixed(const std::optional<FixedRequest> &request)
{
    return request &&
           m_runner.fixedLength(request->frame, request->replyLength, request->echoedAddresses)
               .has_value();
}

std::optional<QByteArray> StationClient::readCurrentValues()
{
    const int length = rcvReplyLength(m_firmware);
    return m_runner.fixedLength(buildRcvRequest(m_station), length, 0);
}

std::optional<QByteArray> StationClient::readCapture(const ExchangeRunner::Progress &progress)
{
    const std::optional<QByteArray> frame = m_runner.counted(
        buildRcsRequest(m_station), DisplayCapture::ReplyLength,
        [](const QByteArray &r) {
            return r.size() == DisplayCapture::ReplyLength && !capturePixels(r).isEmpty();
        },
        progress);
    if (!frame)
        return std::nullopt;
    return capturePixels(*frame).toByteArray();
}
