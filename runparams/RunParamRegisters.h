#pragma once

#include "link/RegisterConversion.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <iterator>

// How a run-parameter register's raw word becomes a value in engineering units.
enum class RunParamScale {
    Plain,       // the raw number itself
    Temperature, // raw / 100 - 100, shown "0.00"
    Humidity,    // raw / 10, shown "0.0"
};

struct RunParamRegister
{
    int number;
    // Shown when the register is picked in a one-register view; empty when it has none.
    const char *description;
    // Names the register's row in the all-register view.
    const char *rowLabel;
    RunParamScale scale;
};

// Every run-parameter register a controller can have; older firmware has all 16, newer only
// the first 13.
inline constexpr RunParamRegister RunParamRegisterTable[] = {
    {1, "Run/Stop(0/1)", "Run/Stop", RunParamScale::Plain},
    {2, "Program Step(0/1)", "Program Step", RunParamScale::Plain},
    {3, "Program Hold(0/1)", "Program Hold", RunParamScale::Plain},
    {4, "Temp. AT(0/1)", "Temp. AT", RunParamScale::Plain},
    {5, "Humi. AT(0/1)", "Humi. AT", RunParamScale::Plain},
    {6, "FixPrgRUN_PID_TNO", "FixPrgRUN_PID_TNO", RunParamScale::Plain},
    {7, "FixPrgRUN_PID_HNO", "FixPrgRUN_PID_HNO", RunParamScale::Plain},
    {8, "Prg_SPTN_NO(1~300)", "Prg_SPTN_NO", RunParamScale::Plain},
    {9, "Prg_SSEG_NO(1~100)", "Prg_SSEG_NO", RunParamScale::Plain},
    {10, "Run_T_SV", "Run_T_SV", RunParamScale::Temperature},
    {11, "Run_H_SV", "Run_H_SV", RunParamScale::Humidity},
    {12, "Target_T_SV", "Target_T_SV", RunParamScale::Temperature},
    {13, "Target_H_SV", "Target_H_SV", RunParamScale::Humidity},
    {14, "", "Run Time Hour", RunParamScale::Plain},
    {15, "", "Run Time Min", RunParamScale::Plain},
    {16, "", "Run Time Sec", RunParamScale::Plain},
};

inline constexpr int MaxRunParamCount = static_cast<int>(std::size(RunParamRegisterTable));

// 13 registers for firmware newer than 1.6, otherwise 16 (0, not identified yet, included).
int runParamCount(double firmwareVersion);

// The conversion behind each scale.
RegisterConversion runParamConversion(RunParamScale scale);

// The scale for a register number as a window holds it, fraction kept: only exactly 10 to 13
// are scaled, so 10.4 requests register 10 but is shown plain.
RunParamScale runParamScale(double number);

// The Real Value text of `raw` on register `number`.
QString runParamRealText(double number, quint16 raw);

// The raw word for an operator's entry on register `number`, rounded half to even. It may lie
// outside 0..65535; such a value is no word and must not be sent.
std::int32_t runParamRawFromEntry(double number, QStringView entry);
