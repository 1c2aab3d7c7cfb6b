#pragma once

#include "link/RegisterConversion.h"

#include <span>

// A register of a pattern or a segment: its number, the label of its row in the whole view,
// and its conversion.
struct LabelledRegister
{
    int number;
    const char *label;
    RegisterConversion conversion;
};

// Whether `table` lists registers 1, 2, 3... in order, so that register n is entry n - 1.
constexpr bool numberedInOrder(std::span<const LabelledRegister> table)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].number != static_cast<int>(i) + 1)
            return false;
    }
    return true;
}

// The conversion of register `registerNumber` in a table numbered in order; plain for a
// number the table does not hold.
constexpr RegisterConversion conversionIn(std::span<const LabelledRegister> table,
                                          int registerNumber)
{
    if (registerNumber < 1 || registerNumber > static_cast<int>(table.size()))
        return RegisterConversion::plain();
    return table[static_cast<std::size_t>(registerNumber - 1)].conversion;
}
