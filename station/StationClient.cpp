#include "station/StationClient.h"

#include "link/AnsiText.h"
#include "link/FirmwareVersion.h"
#include "link/Frame.h"
#include "link/NumberText.h"
#include "link/RegisterCommand.h"
#include "monitor/CurrentValues.h"
#include "monitor/DisplayCapture.h"
#include "programdata/PatternFrames.h"
#include "programdata/SegmentFrames.h"
#include "runparams/RunParamFrames.h"
#include "textdata/TextDataFrames.h"
#include "userparams/UserParamFrames.h"

namespace {

const RegisterCommand &readCommand(RegisterKind kind)
{
    switch (kind) {
    case RegisterKind::Rrp:
        return RrpCommand;
    case RegisterKind::Rup:
        return RupCommand;
    case RegisterKind::Rpd:
        return RpdCommand;
    case RegisterKind::Rsd:
        return RsdCommand;
    case RegisterKind::Rtd:
        break;
    }
    return RtdCommand;
}

const RegisterCommand &writeCommand(RegisterKind kind)
{
    switch (kind) {
    case RegisterKind::Rrp:
        return WrpCommand;
    case RegisterKind::Rup:
        return WupCommand;
    case RegisterKind::Rpd:
        return WpdCommand;
    case RegisterKind::Rsd:
        return WsdCommand;
    case RegisterKind::Rtd:
        break;
    }
    return WtdCommand;
}

QByteArray readRequest(int station, const RegisterBlock &block, int registerNumber)
{
    switch (block.kind) {
    case RegisterKind::Rrp:
        return buildRrpRequest(station, registerNumber);
    case RegisterKind::Rup:
        return buildRupRequest(station, registerNumber);
    case RegisterKind::Rpd:
        return buildRpdRequest(station, block.pattern, registerNumber);
    case RegisterKind::Rsd:
        return buildRsdRequest(station, block.pattern, block.segment, registerNumber);
    case RegisterKind::Rtd:
        break;
    }
    return buildRtdRequest(station, registerNumber);
}

int readReplyLength(const RegisterBlock &block, int registerNumber, int registerCount)
{
    switch (block.kind) {
    case RegisterKind::Rrp:
        return rrpReplyLength(registerNumber, registerCount);
    case RegisterKind::Rup:
        return rupReplyLength(registerNumber, registerCount);
    case RegisterKind::Rpd:
        return rpdReplyLength(registerNumber);
    case RegisterKind::Rsd:
        return rsdReplyLength(registerNumber);
    case RegisterKind::Rtd:
        break;
    }
    return RtdCommand.replyLength(int(TextField::Size) *
                                  (registerNumber == AllRegisters ? registerCount : 1));
}

QList<int> addressesOf(const RegisterBlock &block, int registerNumber)
{
    switch (block.kind) {
    case RegisterKind::Rpd:
        return {block.pattern, registerNumber};
    case RegisterKind::Rsd:
        return {block.pattern, block.segment, registerNumber};
    default:
        return {registerNumber};
    }
}
} // namespace

StationClient::StationClient(ExchangeRunner &runner, int station)
    : m_runner(runner), m_station(station)
{}

std::optional<Identification> StationClient::identify()
{
    const std::optional<QByteArray> frame =
        m_runner.assembled(buildRequestFrame(m_station, "WHO"), [](const QByteArray &reply) {
            return reply.endsWith(Frame::LF) && commandEcho(reply) == QByteArrayView("WHO");
        });
    if (!frame)
        return std::nullopt;
    Identification id;
    id.text = AnsiText::decode(responsePayload(*frame));
    id.firmwareText = firmwareVersionText(id.text).value_or(QString());
    id.firmware = readNumber(id.firmwareText);
    m_firmware = id.firmware;
    return id;
}

std::optional<BlockValues> StationClient::readBlock(const RegisterBlock &block)
{
    const int count = blockRegisterCount(block.kind, limits());
    const int length = readReplyLength(block, AllRegisters, count);
    const RegisterCommand &command = readCommand(block.kind);
    const QList<int> addresses = addressesOf(block, AllRegisters);
    const std::optional<QByteArray> reply = m_runner.fixedLength(
        readRequest(m_station, block, AllRegisters), length, int(addresses.size()));
    if (!reply)
        return std::nullopt;
    BlockValues values;
    if (block.kind == RegisterKind::Rtd) {
        for (int i = 0; i < count; ++i)
            values.texts << *TextField::at(*reply, RtdTextOffset + i * TextField::Size);
        return values;
    }
    values.words = parseRegisterReadReply(command, reply->first(length), count)->words;
    return values;
}

std::optional<BlockValues> StationClient::readOne(const RegisterBlock &block, int registerNumber)
{
    const int length = readReplyLength(block, registerNumber, 1);
    const RegisterCommand &command = readCommand(block.kind);
    const QList<int> addresses = addressesOf(block, registerNumber);
    const std::optional<QByteArray> reply = m_runner.fixedLength(
        readRequest(m_station, block, registerNumber), length, int(addresses.size()));
    if (!reply)
        return std::nullopt;
    BlockValues values;
    if (block.kind == RegisterKind::Rtd)
        values.texts << *rtdOneText(*reply);
    else
        values.words = parseRegisterReadReply(command, reply->first(length), 1)->words;
    return values;
}

bool StationClient::writeWord(const RegisterBlock &block, int registerNumber, quint16 raw)
{
    const quint16 word[] = {raw};
    QByteArray request;
    switch (block.kind) {
    case RegisterKind::Rrp:
        request = buildWrpRequest(m_station, registerNumber, word);
        break;
    case RegisterKind::Rup:
        request = buildWupRequest(m_station, registerNumber, raw);
        break;
    case RegisterKind::Rpd:
        request = buildWpdRequest(m_station, block.pattern, registerNumber, word);
        break;
    case RegisterKind::Rsd:
        request = buildWsdRequest(m_station, block.pattern, block.segment, registerNumber, word);
        break;
    case RegisterKind::Rtd:
        return false;
    }
    const RegisterCommand &command = writeCommand(block.kind);
    const int length = command.writeAckLength();
    const QList<int> addresses = addressesOf(block, registerNumber);
    return m_runner.fixedLength(request, length, int(addresses.size())).has_value();
}

bool StationClient::writeText(int registerNumber, const TextField &text)
{
    const std::optional<QByteArray> request = buildWtdRequest(m_station, registerNumber, text);
    if (!request)
        return false;
    const QList<int> addresses = {registerNumber};
    return m_runner.fixedLength(*request, WtdReplyLength, int(addresses.size())).has_value();
}

bool StationClient::writeWholeBlock(const RegisterBlock &block, const QList<quint16> &words)
{
    QByteArray request;
    if (block.kind == RegisterKind::Rpd)
        request = buildWpdRequest(m_station, block.pattern, AllRegisters, words);
    else if (block.kind == RegisterKind::Rsd)
        request = buildWsdRequest(m_station, block.pattern, block.segment, AllRegisters, words);
    else
        return false;
    const RegisterCommand &command = writeCommand(block.kind);
    const int length = command.writeAckLength();
    const QList<int> addresses = addressesOf(block, AllRegisters);
    return m_runner.fixedLength(request, length, int(addresses.size())).has_value();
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

qsizetype blockWriteBytes(RegisterKind kind)
{
    if (kind == RegisterKind::Rpd)
        return buildWpdRequest(0, 1, AllRegisters, QList<quint16>(PatternRegisterCount)).size() +
               WpdReplyLength;
    if (kind == RegisterKind::Rsd)
        return buildWsdRequest(0, 1, 1, AllRegisters, QList<quint16>(SegmentRegisterCount)).size() +
               WsdReplyLength;
    return 0;
}

qsizetype singleWriteBytes(RegisterKind kind)
{
    // A one-word write and its acknowledgement are equally long.
    return 2 * qsizetype(writeCommand(kind).writeAckLength());
}
