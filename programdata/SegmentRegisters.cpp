/*
 * Converts segment words to text and entries to raw numbers, using the conversion
 * SegmentRegisterTable gives the register.
 */
#include "programdata/SegmentRegisters.h"

#include "link/NumberText.h"

RegisterConversion segmentConversion(int registerNumber)
{
    return conversionIn(SegmentRegisterTable, registerNumber);
}

QString segmentRealText(int registerNumber, quint16 raw)
{
    return segmentConversion(registerNumber).realText(raw);
}

std::int32_t segmentRawFromEntry(int registerNumber, double value)
{
    // On register 1 an entry of 25 gives (25 + 100) * 100 = 12500.
    return roundToInt32(segmentConversion(registerNumber).rawFromValue(value));
}
