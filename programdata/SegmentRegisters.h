#pragma once

#include "programdata/LabelledRegister.h"

#include <QString>

#include <cstdint>
#include <iterator>

// The conversions segment registers use.
namespace SegmentScale {
inline constexpr RegisterConversion Plain = RegisterConversion::plain();
// The temperature set-point: raw / 100 - 100, shown "0.00".
inline constexpr RegisterConversion Temperature = RegisterConversion::scaled(100, -100, 2);
// The humidity set-point: raw / 10, shown "0.0".
inline constexpr RegisterConversion Humidity = RegisterConversion::scaled(10, 0, 1);
} // namespace SegmentScale

// The 29 registers of a segment: its set-points, wait/alarm, duration and a reserved register,
// then three registers for each of the eight time signals TS1 to TS8. Hours and minutes are
// shown and written as the register's plain number, not split.
inline constexpr LabelledRegister SegmentRegisterTable[] = {
    {1, "TempSV", SegmentScale::Temperature},
    {2, "HumiSV", SegmentScale::Humidity},
    {3, "Wait/Alarm", SegmentScale::Plain},
    {4, "SEG(Hour/Min)", SegmentScale::Plain},
    {5, "RESERVED", SegmentScale::Plain},
    {6, "TS1 RMODE", SegmentScale::Plain},
    {7, "TS1 DTIME(Hour/Min)", SegmentScale::Plain},
    {8, "TS1 OTIME(Hour/Min)", SegmentScale::Plain},
    {9, "TS2 RMODE", SegmentScale::Plain},
    {10, "TS2 DTIME(Hour/Min)", SegmentScale::Plain},
    {11, "TS2 OTIME(Hour/Min)", SegmentScale::Plain},
    {12, "TS3 RMODE", SegmentScale::Plain},
    {13, "TS3 DTIME(Hour/Min)", SegmentScale::Plain},
    {14, "TS3 OTIME(Hour/Min)", SegmentScale::Plain},
    {15, "TS4 RMODE", SegmentScale::Plain},
    {16, "TS4 DTIME(Hour/Min)", SegmentScale::Plain},
    {17, "TS4 OTIME(Hour/Min)", SegmentScale::Plain},
    {18, "TS5 RMODE", SegmentScale::Plain},
    {19, "TS5 DTIME(Hour/Min)", SegmentScale::Plain},
    {20, "TS5 OTIME(Hour/Min)", SegmentScale::Plain},
    {21, "TS6 RMODE", SegmentScale::Plain},
    {22, "TS6 DTIME(Hour/Min)", SegmentScale::Plain},
    {23, "TS6 OTIME(Hour/Min)", SegmentScale::Plain},
    {24, "TS7 RMODE", SegmentScale::Plain},
    {25, "TS7 DTIME(Hour/Min)", SegmentScale::Plain},
    {26, "TS7 OTIME(Hour/Min)", SegmentScale::Plain},
    {27, "TS8 RMODE", SegmentScale::Plain},
    {28, "TS8 DTIME(Hour/Min)", SegmentScale::Plain},
    {29, "TS8 OTIME(Hour/Min)", SegmentScale::Plain},
};

inline constexpr int SegmentRegisterCount = 29;
static_assert(std::ssize(SegmentRegisterTable) == SegmentRegisterCount);
static_assert(numberedInOrder(SegmentRegisterTable));

// Every pattern holds segments 1 to 100, whatever the firmware.
inline constexpr int MaxSegmentNo = 100;

// The conversion of register `registerNumber`; plain outside 1..29.
RegisterConversion segmentConversion(int registerNumber);

// The Real Value text of `raw` on register `registerNumber`.
QString segmentRealText(int registerNumber, quint16 raw);

// The raw value for the engineering value `value` on register `registerNumber`, rounded half to
// even. It may lie outside 0..65535; such a value is no word and must not be sent.
std::int32_t segmentRawFromEntry(int registerNumber, double value);
