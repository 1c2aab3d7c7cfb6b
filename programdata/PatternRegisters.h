/*
 * Gives each of a pattern's 81 registers a row label and the conversion between its raw 16-bit
 * word and the value an operator sees. The table is compile-time data, and the assertions after it
 * pin its length and numbering, because lookup goes straight to entry n - 1 without searching.
 * patternConversion picks the entry; patternRealText uses it to turn a word into text, and
 * patternRawFromEntry to turn an entered value back into a raw number. The register count also
 * sets the frame lengths in programdata/PatternFrames.h, and the labels fill the grid of the
 * whole-pattern view.
 */
#pragma once

#include "programdata/LabelledRegister.h"

#include <QString>

#include <cstdint>
#include <iterator>

// The conversions pattern registers use.
namespace PatternScale {
// For registers without a scale of their own. conversionIn also returns the plain conversion for a
// number outside the table, so getting it does not prove that the register exists. With the scales
// below, raw 1250 reads 125.0 as Tenths but 25.0 as StartTemp, and raw 32500 reads 25.00 as
// AlarmSv. A word can hold alarm set-points from -300.00 to 355.35 only; an entry of 400 would
// need raw 70000.
inline constexpr RegisterConversion Plain = RegisterConversion::plain();
// Wait set-points, start humidity and alarm hysteresis: raw / 10, shown "0.0".
inline constexpr RegisterConversion Tenths = RegisterConversion::scaled(10, 0, 1);
// The start temperature: raw / 10 - 100, shown "0.0".
inline constexpr RegisterConversion StartTemp = RegisterConversion::scaled(10, -100, 1);
// Alarm set-points: raw / 100 - 300, shown "0.00".
inline constexpr RegisterConversion AlarmSv = RegisterConversion::scaled(100, -300, 2);
} // namespace PatternScale

// The 81 registers of a pattern: its size and start conditions, twenty start segment / end
// segment / repeat count groups, then four alarm groups.
inline constexpr LabelledRegister PatternRegisterTable[] = {
    {1, "Size", PatternScale::Plain},
    {2, "Wait Temp", PatternScale::Tenths},
    {3, "Wait Humi", PatternScale::Tenths},
    {4, "Wait Hour/Min", PatternScale::Plain},
    {5, "ReptNo", PatternScale::Plain},
    {6, "LinkPtn", PatternScale::Plain},
    {7, "StartRunMode(S.SV/S.PV)", PatternScale::Plain},
    {8, "TempSSV", PatternScale::StartTemp},
    {9, "HumiSSV", PatternScale::Tenths},
    {10, "Start SEG[01]", PatternScale::Plain},
    {11, "End SEG[01]", PatternScale::Plain},
    {12, "Repeat Count[01]", PatternScale::Plain},
    {13, "Start SEG[02]", PatternScale::Plain},
    {14, "End SEG[02]", PatternScale::Plain},
    {15, "Repeat Count[02]", PatternScale::Plain},
    {16, "Start SEG[03]", PatternScale::Plain},
    {17, "End SEG[03]", PatternScale::Plain},
    {18, "Repeat Count[03]", PatternScale::Plain},
    {19, "Start SEG[04]", PatternScale::Plain},
    {20, "End SEG[04]", PatternScale::Plain},
    {21, "Repeat Count[04]", PatternScale::Plain},
    {22, "Start SEG[05]", PatternScale::Plain},
    {23, "End SEG[05]", PatternScale::Plain},
    {24, "Repeat Count[05]", PatternScale::Plain},
    {25, "Start SEG[06]", PatternScale::Plain},
    {26, "End SEG[06]", PatternScale::Plain},
    {27, "Repeat Count[06]", PatternScale::Plain},
    {28, "Start SEG[07]", PatternScale::Plain},
    {29, "End SEG[07]", PatternScale::Plain},
    {30, "Repeat Count[07]", PatternScale::Plain},
    {31, "Start SEG[08]", PatternScale::Plain},
    {32, "End SEG[08]", PatternScale::Plain},
    {33, "Repeat Count[08]", PatternScale::Plain},
    {34, "Start SEG[09]", PatternScale::Plain},
    {35, "End SEG[09]", PatternScale::Plain},
    {36, "Repeat Count[09]", PatternScale::Plain},
    {37, "Start SEG[10]", PatternScale::Plain},
    {38, "End SEG[10]", PatternScale::Plain},
    {39, "Repeat Count[10]", PatternScale::Plain},
    {40, "Start SEG[11]", PatternScale::Plain},
    {41, "End SEG[11]", PatternScale::Plain},
    {42, "Repeat Count[11]", PatternScale::Plain},
    {43, "Start SEG[12]", PatternScale::Plain},
    {44, "End SEG[12]", PatternScale::Plain},
    {45, "Repeat Count[12]", PatternScale::Plain},
    {46, "Start SEG[13]", PatternScale::Plain},
    {47, "End SEG[13]", PatternScale::Plain},
    {48, "Repeat Count[13]", PatternScale::Plain},
    {49, "Start SEG[14]", PatternScale::Plain},
    {50, "End SEG[14]", PatternScale::Plain},
    {51, "Repeat Count[14]", PatternScale::Plain},
    {52, "Start SEG[15]", PatternScale::Plain},
    {53, "End SEG[15]", PatternScale::Plain},
    {54, "Repeat Count[15]", PatternScale::Plain},
    {55, "Start SEG[16]", PatternScale::Plain},
    {56, "End SEG[16]", PatternScale::Plain},
    {57, "Repeat Count[16]", PatternScale::Plain},
    {58, "Start SEG[17]", PatternScale::Plain},
    {59, "End SEG[17]", PatternScale::Plain},
    {60, "Repeat Count[17]", PatternScale::Plain},
    {61, "Start SEG[18]", PatternScale::Plain},
    {62, "End SEG[18]", PatternScale::Plain},
    {63, "Repeat Count[18]", PatternScale::Plain},
    {64, "Start SEG[19]", PatternScale::Plain},
    {65, "End SEG[19]", PatternScale::Plain},
    {66, "Repeat Count[19]", PatternScale::Plain},
    {67, "Start SEG[20]", PatternScale::Plain},
    {68, "End SEG[20]", PatternScale::Plain},
    {69, "Repeat Count[20]", PatternScale::Plain},
    {70, "Alarm Type/Code[01]", PatternScale::Plain},
    {71, "AlarmSV[01]", PatternScale::AlarmSv},
    {72, "AlarmHys[01]", PatternScale::Tenths},
    {73, "Alarm Type/Code[02]", PatternScale::Plain},
    {74, "AlarmSV[02]", PatternScale::AlarmSv},
    {75, "AlarmHys[02]", PatternScale::Tenths},
    {76, "Alarm Type/Code[03]", PatternScale::Plain},
    {77, "AlarmSV[03]", PatternScale::AlarmSv},
    {78, "AlarmHys[03]", PatternScale::Tenths},
    {79, "Alarm Type/Code[04]", PatternScale::Plain},
    {80, "AlarmSV[04]", PatternScale::AlarmSv},
    {81, "AlarmHys[04]", PatternScale::Tenths},
};

// 9 size and start registers + 20 * 3 segment group registers + 4 * 3 alarm registers.
// patternWordCount returns this number for register 0, so changing it changes the length of
// whole-pattern frames too: 2 * 81 = 162 data bytes in a reply of 186.
inline constexpr int PatternRegisterCount = 81;
// A row added or dropped without changing the count stops the build here, before frame lengths and
// table can disagree.
static_assert(std::ssize(PatternRegisterTable) == PatternRegisterCount);
// Guards the index lookup in conversionIn. If rows 8 and 9 changed places, the start temperature
// would silently take the humidity's scale, and raw 1250 would read 125.0 instead of 25.0.
static_assert(numberedInOrder(PatternRegisterTable));

// The conversion of register `registerNumber`; plain outside 1..81.
RegisterConversion patternConversion(int registerNumber);

// The Real Value text of `raw` on register `registerNumber`.
QString patternRealText(int registerNumber, quint16 raw);

// The raw value for the engineering value `value` on register `registerNumber`, rounded half to
// even. It may lie outside 0..65535; such a value is no word and must not be sent.
std::int32_t patternRawFromEntry(int registerNumber, double value);
