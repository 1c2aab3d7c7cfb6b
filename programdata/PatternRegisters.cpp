/*
 * Picks a register's conversion from the table and applies it in either direction.
 */
#include "programdata/PatternRegisters.h"

#include "link/NumberText.h"

RegisterConversion patternConversion(int registerNumber)
{
    return conversionIn(PatternRegisterTable, registerNumber);
}

QString patternRealText(int registerNumber, quint16 raw)
{
    return patternConversion(registerNumber).realText(raw);
}

std::int32_t patternRawFromEntry(int registerNumber, double value)
{
    // On register 8, an entry of 25.0 gives (25 + 100) * 10 = 1250.
    return roundToInt32(patternConversion(registerNumber).rawFromValue(value));
}
