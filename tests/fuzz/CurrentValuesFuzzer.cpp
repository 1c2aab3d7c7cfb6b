// The RCV reply readers: every row of the table against the block's bytes, its "Real Value"
// text against the number it stands for, its bit cells against the bits, and rows moved to
// any offset.
//
// Control (24 bytes): row offset (9), row choice, reply length (5), cell (5), spare.
#include "FuzzInput.h"

#include "link/Frame.h"
#include "link/NumberText.h"
#include "monitor/CurrentValues.h"

#include <cmath>
#include <cstdlib>

namespace {
qsizetype fieldSize(const CurrentValueRow &row)
{
    return row.width == CurrentValueWidth::Word ? 2 : 1;
}

std::optional<quint16> valueFromBytes(QByteArrayView block, const CurrentValueRow &row)
{
    if (row.offset < 0 || row.offset > block.size() - fieldSize(row))
        return std::nullopt;
    if (row.width == CurrentValueWidth::Byte)
        return byteAt(block, row.offset);
    return static_cast<quint16>(256 * byteAt(block, row.offset) + byteAt(block, row.offset + 1));
}

void checkText(const CurrentValueRow &row, quint16 value)
{
    const QString text = currentRealText(row, value);
    switch (row.kind) {
    case CurrentValueKind::Scaled: {
        if (row.absentText && value == 65535) {
            FUZZ_CHECK(text == QLatin1String(row.absentText));
            break;
        }
        const RegisterConversion &c = row.conversion;
        const qsizetype point = text.indexOf(u'.');
        FUZZ_CHECK(c.decimals == 0 ? point < 0 : point == text.size() - 1 - c.decimals);
        const double expected = value / c.divisor + c.shift;
        FUZZ_CHECK(std::abs(readNumber(text) - expected) <=
                   0.5 * std::pow(10.0, -c.decimals) + 1e-9);
        break;
    }
    case CurrentValueKind::RunMode:
        FUZZ_CHECK(text == (value == 0 ? QLatin1String("Program") : QLatin1String("Fix")));
        break;
    case CurrentValueKind::Copy: {
        bool ok = false;
        FUZZ_CHECK(text.toUInt(&ok) == value && ok && !text.startsWith(u'+'));
        break;
    }
    case CurrentValueKind::Bits:
        FUZZ_CHECK(text.isEmpty());
        break;
    }
}

void checkCells(const CurrentValueRow &row, quint16 value, int anyCell)
{
    for (int cell = 0; cell < row.cellCount; ++cell) {
        const int bit = row.highBitFirst ? row.cellCount - 1 - cell : cell;
        FUZZ_CHECK(currentBitLit(row, value, cell) == (((value >> bit) & 1) != 0));
        FUZZ_CHECK(!currentBitCellText(row, cell).isEmpty());
    }
    // Cells the row does not have are never lit and have no text.
    for (int cell : {-1, row.cellCount, anyCell, INT32_MIN, INT32_MAX}) {
        if (cell >= 0 && cell < row.cellCount)
            continue;
        FUZZ_CHECK(!currentBitLit(row, value, cell));
        FUZZ_CHECK(currentBitCellText(row, cell).isEmpty());
    }
}

void checkRow(QByteArrayView block, const CurrentValueRow &row, int replyLength, int anyCell)
{
    const std::optional<quint16> value = currentValueAt(block, row);
    FUZZ_CHECK(value == valueFromBytes(block, row));
    // A row is in a reply when it ends before the trailer.
    const bool inReply = row.offset >= 0 && row.offset <= qsizetype(replyLength) -
                                                              Frame::TrailerLength - fieldSize(row);
    FUZZ_CHECK(currentValueInReply(row, replyLength) == inReply);
    if (inReply && block.size() >= replyLength)
        FUZZ_CHECK(value.has_value());
    if (!value)
        return;
    checkText(row, *value);
    checkCells(row, *value, anyCell);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 24);
    const QByteArrayView block = in.rest();
    const qsizetype anyOffset = in.index(block.size());
    const std::uint8_t rowChoice = in.byte();
    const int replyLength = in.index<int>(block.size());
    const int anyCell = in.index<int>(12);

    for (const CurrentValueRow &row : CurrentValueRows)
        checkRow(block, row, replyLength, anyCell);
    for (const int length : {49, 59, int(block.size())}) {
        for (const CurrentValueRow &row : CurrentValueRows)
            checkRow(block, row, length, anyCell);
    }
    // A row of the table read at any offset.
    CurrentValueRow moved = CurrentValueRows[rowChoice % CurrentValueRows.size()];
    moved.offset = anyOffset;
    checkRow(block, moved, replyLength, anyCell);
    return 0;
}
