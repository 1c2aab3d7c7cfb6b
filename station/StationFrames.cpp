#include "station/StationFrames.h"

#include "link/AnsiText.h"
#include "link/FirmwareVersion.h"
#include "link/Frame.h"
#include "link/NumberText.h"
#include "link/RegisterCommand.h"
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

QByteArray readFrame(int station, const RegisterBlock &block, int registerNumber)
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

namespace StationFrames {

QByteArray identifyRequest(int station)
{
    return buildRequestFrame(station, "WHO");
}

bool isIdentification(const QByteArray &reply)
{
    return reply.endsWith(Frame::LF) && commandEcho(reply) == QByteArrayView("WHO");
}

Identification identification(const QByteArray &reply)
{
    Identification id;
    id.text = AnsiText::decode(responsePayload(reply));
    id.firmwareText = firmwareVersionText(id.text).value_or(QString());
    id.firmware = readNumber(id.firmwareText);
    return id;
}

FixedRequest readRequest(int station, const RegisterBlock &block, int registerNumber,
                         const FirmwareLimits &limits)
{
    const int count = registerNumber == AllRegisters ? blockRegisterCount(block.kind, limits) : 1;
    return {readFrame(station, block, registerNumber),
            readReplyLength(block, registerNumber, count),
            int(addressesOf(block, registerNumber).size())};
}

BlockValues readValues(const RegisterBlock &block, int registerNumber, const FirmwareLimits &limits,
                       const QByteArray &reply)
{
    const int count = registerNumber == AllRegisters ? blockRegisterCount(block.kind, limits) : 1;
    const int length = readReplyLength(block, registerNumber, count);
    BlockValues values;
    if (block.kind == RegisterKind::Rtd) {
        if (registerNumber != AllRegisters) {
            values.texts << *rtdOneText(reply);
            return values;
        }
        for (int i = 0; i < count; ++i)
            values.texts << *TextField::at(reply, RtdTextOffset + i * TextField::Size);
        return values;
    }
    values.words =
        parseRegisterReadReply(readCommand(block.kind), reply.first(length), count)->words;
    return values;
}

std::optional<FixedRequest> wordWriteRequest(int station, const RegisterBlock &block,
                                             int registerNumber, quint16 raw)
{
    const quint16 word[] = {raw};
    QByteArray request;
    switch (block.kind) {
    case RegisterKind::Rrp:
        request = buildWrpRequest(station, registerNumber, word);
        break;
    case RegisterKind::Rup:
        request = buildWupRequest(station, registerNumber, raw);
        break;
    case RegisterKind::Rpd:
        request = buildWpdRequest(station, block.pattern, registerNumber, word);
        break;
    case RegisterKind::Rsd:
        request = buildWsdRequest(station, block.pattern, block.segment, registerNumber, word);
        break;
    case RegisterKind::Rtd:
        return std::nullopt;
    }
    return FixedRequest{request, writeCommand(block.kind).writeAckLength(),
                        int(addressesOf(block, registerNumber).size())};
}

std::optional<FixedRequest> textWriteRequest(int station, int registerNumber, const TextField &text)
{
    const std::optional<QByteArray> request = buildWtdRequest(station, registerNumber, text);
    if (!request)
        return std::nullopt;
    return FixedRequest{*request, WtdReplyLength, 1};
}

std::optional<FixedRequest> wholeBlockWriteRequest(int station, const RegisterBlock &block,
                                                   const QList<quint16> &words)
{
    QByteArray request;
    if (block.kind == RegisterKind::Rpd)
        request = buildWpdRequest(station, block.pattern, AllRegisters, words);
    else if (block.kind == RegisterKind::Rsd)
        request = buildWsdRequest(station, block.pattern, block.segment, AllRegisters, words);
    else
        return std::nullopt;
    return FixedRequest{request, writeCommand(block.kind).writeAckLength(),
                        int(addressesOf(block, AllRegisters).size())};
}

} // namespace StationFrames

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
