/*
 * Interprets the reply to an RCV request row by row. The firmware version decides the expected
 * length, currentValueInReply() tells whether a row fits into it, and currentValueAt() fetches the
 * row's number, which then becomes text or lit cells. The functions keep no state; the row's width
 * and kind choose the branch.
 */
#include "monitor/CurrentValues.h"

#include "link/FirmwareGates.h"
#include "link/Frame.h"

namespace {
constexpr quint16 AbsentReading = 65535;

qsizetype fieldSize(const CurrentValueRow &row)
{
    return row.width == CurrentValueWidth::Word ? 2 : 1;
}
} // namespace

bool hasLongCurrentValues(double firmwareVersion)
{
    return firmwareAfter1_6(firmwareVersion);
}

int rcvReplyLength(double firmwareVersion)
{
    return hasLongCurrentValues(firmwareVersion) ? 59 : 49;
}

int rcvWindowHeightTwips(double firmwareVersion)
{
    return hasLongCurrentValues(firmwareVersion) ? 11055 : 5400;
}

QByteArray buildRcvRequest(int stationId)
{
    return buildRequestFrame(stationId, "RCV");
}

bool currentValueInReply(const CurrentValueRow &row, int replyLength)
{
    // Compared without adding to the offset, which a row may set to anything.
    return row.offset >= 0 &&
           row.offset <= qsizetype(replyLength) - Frame::TrailerLength - fieldSize(row);
}

std::optional<quint16> currentValueAt(QByteArrayView block, const CurrentValueRow &row)
{
    if (row.width == CurrentValueWidth::Word)
        return dataWordAt(block, row.offset);
    if (row.offset < 0 || row.offset >= block.size())
        return std::nullopt;
    // Through quint8 first, so that byte 0xF0 gives 240 and not a sign-extended 65520 where char
    // is signed.
    return static_cast<quint8>(block[row.offset]);
}

QString currentRealText(const CurrentValueRow &row, quint16 value)
{
    switch (row.kind) {
    case CurrentValueKind::Scaled:
        // Without an absent text 65535 is converted like any other word: the T.SV row shows
        // 555.35.
        if (row.absentText && value == AbsentReading)
            return QString::fromLatin1(row.absentText);
        return row.conversion.realText(value);
    case CurrentValueKind::RunMode:
        return value == 0 ? QStringLiteral("Program") : QStringLiteral("Fix");
    case CurrentValueKind::Copy:
        return QString::number(value);
    case CurrentValueKind::Bits:
        break;
    }
    return {};
}

bool currentBitLit(const CurrentValueRow &row, quint16 value, int cell)
{
    if (row.kind != CurrentValueKind::Bits || cell < 0 || cell >= row.cellCount)
        return false;
    // With 8 cells and the high bit first, cell 0 tests bit 7 and cell 7 tests bit 0.
    const int bit = row.highBitFirst ? row.cellCount - 1 - cell : cell;
    return (value & (1u << bit)) != 0;
}

QString currentBitCellText(const CurrentValueRow &row, int cell)
{
    if (row.kind != CurrentValueKind::Bits || cell < 0 || cell >= row.cellCount)
        return {};
    // Numbering restarts in the second group: with 8 cells in two groups, cell 5 is index 1 and
    // shows "2", or the second letter.
    const int groupSize = row.groupCaptions[0] ? row.cellCount / 2 : row.cellCount;
    const int inGroup = cell % groupSize;
    if (row.cellLetters)
        return QString(QLatin1Char(row.cellLetters[inGroup]));
    return QString::number(inGroup + 1);
}
