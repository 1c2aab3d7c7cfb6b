#pragma once

#include "link/RegisterConversion.h"

#include <QString>

// How a user-parameter register's raw word becomes a value in engineering units.
enum class UserParamScale {
    Plain,          // the raw number itself
    Div100,         // raw / 100, shown "0.00"
    Div10,          // raw / 10, shown "0.0"
    Div100Minus100, // raw / 100 - 100, shown "0.00"
    Div10Minus200,  // raw / 10 - 200, shown "0.00" (two decimals for a step of 0.1)
    Div100Minus5,   // raw / 100 - 5, shown "0.00"
    Div100Minus300, // raw / 100 - 300, shown "0.00"
    Div10Minus1000, // raw / 10 - 1000, shown "0.0"
    Div10Minus3000, // raw / 10 - 3000, shown "0.0"
    Minus3000,      // raw - 3000, shown "0"
};

// The conversion behind each scale.
RegisterConversion userParamConversion(UserParamScale scale);

// The scale of a register: the current map for firmware 2.2 or newer, the earlier map for
// everything older (0, not identified yet, included). Any register number a map does not list,
// those outside the controller's count among them, is plain: a reply may be shown under
// whatever number the register box holds when it arrives.
UserParamScale userParamScale(double firmwareVersion, int registerNumber);

// The Real Value text of `raw` on a register.
QString userParamRealText(double firmwareVersion, int registerNumber, quint16 raw);

// The raw value for an engineering value on a register, not yet rounded; rounding and the
// 0..65535 test are the writer's.
double userParamRawFromValue(double firmwareVersion, int registerNumber, double value);
