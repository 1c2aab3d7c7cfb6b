#pragma once

#include "link/RegisterConversion.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

// The RCV reply: present values, operating mode and state bits, one row per field, at absolute
// offsets of the block read.
enum class CurrentValueWidth { Word, Byte };

enum class CurrentValueKind {
    Scaled,  // raw / divisor + shift, with a fixed number of decimals
    Bits,    // one lit or unlit cell per bit
    RunMode, // "Program" or "Fix"
    Copy,    // the raw number again
};

struct CurrentValueRow
{
    const char *label;
    qsizetype offset;
    CurrentValueWidth width;
    CurrentValueKind kind;
    // Scaled rows.
    RegisterConversion conversion = RegisterConversion::plain();
    // Shown instead of a value when the raw word is 65535 (no sensor reading).
    const char *absentText = nullptr;
    // Bit rows: the cells' control name, how many there are, and whether the leftmost cell
    // shows the highest bit.
    const char *cellName = nullptr;
    int cellCount = 0;
    bool highBitFirst = false;
    // Bit rows split into two captioned groups of cellCount / 2 cells.
    const char *groupCaptions[2] = {nullptr, nullptr};
    // The cells' texts repeat these letters in each group; without them cells are numbered
    // from 1 in each group.
    const char *cellLetters = nullptr;
};

namespace CurrentValueRowMakers {
constexpr CurrentValueRow word(const char *label, qsizetype offset)
{
    return {.label = label,
            .offset = offset,
            .width = CurrentValueWidth::Word,
            .kind = CurrentValueKind::Copy};
}
constexpr CurrentValueRow byte(const char *label, qsizetype offset)
{
    return {.label = label,
            .offset = offset,
            .width = CurrentValueWidth::Byte,
            .kind = CurrentValueKind::Copy};
}
constexpr CurrentValueRow scaled(const char *label, qsizetype offset, double divisor, double shift,
                                 int decimals, const char *absentText = nullptr)
{
    CurrentValueRow row = word(label, offset);
    row.kind = CurrentValueKind::Scaled;
    row.conversion = RegisterConversion::scaled(divisor, shift, decimals);
    row.absentText = absentText;
    return row;
}
constexpr CurrentValueRow bits(CurrentValueRow row, const char *cellName, int cellCount)
{
    row.kind = CurrentValueKind::Bits;
    row.cellName = cellName;
    row.cellCount = cellCount;
    return row;
}
constexpr CurrentValueRow runMode(CurrentValueRow row)
{
    row.kind = CurrentValueKind::RunMode;
    return row;
}
constexpr CurrentValueRow grouped(CurrentValueRow row, const char *first, const char *second)
{
    row.groupCaptions[0] = first;
    row.groupCaptions[1] = second;
    return row;
}
} // namespace CurrentValueRowMakers

// In window order, top to bottom.
inline constexpr std::array<CurrentValueRow, 27> CurrentValueRows = [] {
    using namespace CurrentValueRowMakers;
    CurrentValueRow usdw = grouped(bits(byte("USDW", 55), "lblUSDW", 8), "Temp.", "Humi.");
    usdw.highBitFirst = true;
    usdw.cellLetters = "USDW";
    return std::array<CurrentValueRow, 27>{{
        scaled("T.SV", 11, 100, -100, 2),
        scaled("T.PV", 13, 100, -100, 2, "---.--"),
        scaled("T.MV", 15, 100, 0, 2),
        scaled("H.SV", 17, 10, 0, 1),
        scaled("H.PV", 19, 10, 0, 1, "---.-"),
        scaled("H.MV", 21, 100, 0, 2),
        bits(word("I/S", 23), "lblIS", 8),
        bits(word("T/S", 25), "lblTS", 8),
        grouped(bits(word("A/S", 27), "lblAS", 8), "System Alarm", "Pattern Alarm"),
        bits(word("RY", 29), "lblRY", 12),
        bits(word("OC", 31), "lblOC", 8),
        bits(word("DI", 33), "lblDI", 8),
        runMode(byte("RM", 35)),
        word("RTH", 36),
        byte("RTM", 38),
        byte("RTS", 39),
        word("SRTH", 40),
        byte("SRTM", 42),
        word("SFTH", 43),
        byte("SFTM", 45),
        word("RPTN", 46),
        byte("RSEG", 48),
        word("RPRC", 49),
        word("RPRN", 51),
        byte("RLC", 53),
        byte("RLN", 54),
        usdw,
    }};
}();

// Firmware after 1.6 sends the long reply, with the run-pattern rows, and gets the tall window.
bool hasLongCurrentValues(double firmwareVersion);
// 59 or 49 bytes.
int rcvReplyLength(double firmwareVersion);
// 11055 or 5400 twips: the short window hides the rows below "DI".
int rcvWindowHeightTwips(double firmwareVersion);

QByteArray buildRcvRequest(int stationId);

// Whether a reply of `replyLength` bytes carries the row at all (its trailer takes the last
// three bytes).
bool currentValueInReply(const CurrentValueRow &row, int replyLength);
// The row's number, or nothing when the block is too short to hold it.
std::optional<quint16> currentValueAt(QByteArrayView block, const CurrentValueRow &row);
// The "Real Value" text of a row other than a bit row.
QString currentRealText(const CurrentValueRow &row, quint16 value);
// Whether bit cell `cell` (0 is the leftmost) of a bit row is lit.
bool currentBitLit(const CurrentValueRow &row, quint16 value, int cell);
// The text inside bit cell `cell`; empty for a cell the row does not have.
QString currentBitCellText(const CurrentValueRow &row, int cell);
