#pragma once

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
    double divisor = 1;
    double shift = 0;
    int decimals = 0;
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

// In window order, top to bottom.
inline constexpr std::array<CurrentValueRow, 27> CurrentValueRows{{
    {.label = "T.SV",
     .offset = 11,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Scaled,
     .divisor = 100,
     .shift = -100,
     .decimals = 2},
    {.label = "T.PV",
     .offset = 13,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Scaled,
     .divisor = 100,
     .shift = -100,
     .decimals = 2,
     .absentText = "---.--"},
    {.label = "T.MV",
     .offset = 15,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Scaled,
     .divisor = 100,
     .decimals = 2},
    {.label = "H.SV",
     .offset = 17,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Scaled,
     .divisor = 10,
     .decimals = 1},
    {.label = "H.PV",
     .offset = 19,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Scaled,
     .divisor = 10,
     .decimals = 1,
     .absentText = "---.-"},
    {.label = "H.MV",
     .offset = 21,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Scaled,
     .divisor = 100,
     .decimals = 2},
    {.label = "I/S",
     .offset = 23,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Bits,
     .cellName = "lblIS",
     .cellCount = 8},
    {.label = "T/S",
     .offset = 25,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Bits,
     .cellName = "lblTS",
     .cellCount = 8},
    {.label = "A/S",
     .offset = 27,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Bits,
     .cellName = "lblAS",
     .cellCount = 8,
     .groupCaptions = {"System Alarm", "Pattern Alarm"}},
    {.label = "RY",
     .offset = 29,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Bits,
     .cellName = "lblRY",
     .cellCount = 12},
    {.label = "OC",
     .offset = 31,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Bits,
     .cellName = "lblOC",
     .cellCount = 8},
    {.label = "DI",
     .offset = 33,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Bits,
     .cellName = "lblDI",
     .cellCount = 8},
    {.label = "RM",
     .offset = 35,
     .width = CurrentValueWidth::Byte,
     .kind = CurrentValueKind::RunMode},
    {.label = "RTH",
     .offset = 36,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Copy},
    {.label = "RTM",
     .offset = 38,
     .width = CurrentValueWidth::Byte,
     .kind = CurrentValueKind::Copy},
    {.label = "RTS",
     .offset = 39,
     .width = CurrentValueWidth::Byte,
     .kind = CurrentValueKind::Copy},
    {.label = "SRTH",
     .offset = 40,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Copy},
    {.label = "SRTM",
     .offset = 42,
     .width = CurrentValueWidth::Byte,
     .kind = CurrentValueKind::Copy},
    {.label = "SFTH",
     .offset = 43,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Copy},
    {.label = "SFTM",
     .offset = 45,
     .width = CurrentValueWidth::Byte,
     .kind = CurrentValueKind::Copy},
    {.label = "RPTN",
     .offset = 46,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Copy},
    {.label = "RSEG",
     .offset = 48,
     .width = CurrentValueWidth::Byte,
     .kind = CurrentValueKind::Copy},
    {.label = "RPRC",
     .offset = 49,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Copy},
    {.label = "RPRN",
     .offset = 51,
     .width = CurrentValueWidth::Word,
     .kind = CurrentValueKind::Copy},
    {.label = "RLC",
     .offset = 53,
     .width = CurrentValueWidth::Byte,
     .kind = CurrentValueKind::Copy},
    {.label = "RLN",
     .offset = 54,
     .width = CurrentValueWidth::Byte,
     .kind = CurrentValueKind::Copy},
    {.label = "USDW",
     .offset = 55,
     .width = CurrentValueWidth::Byte,
     .kind = CurrentValueKind::Bits,
     .cellName = "lblUSDW",
     .cellCount = 8,
     .highBitFirst = true,
     .groupCaptions = {"Temp.", "Humi."},
     .cellLetters = "USDW"},
}};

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
// The text inside bit cell `cell`.
QString currentBitCellText(const CurrentValueRow &row, int cell);
