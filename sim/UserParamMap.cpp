/*
 * Maps a user parameter register to its scale and to a plausible raw start value, with one table
 * for firmware 2.20 and later and one for earlier versions. The tables are text lists that
 * forEachRange parses. The same parser serves the compile-time check that each register appears
 * exactly once and the lookup at run time. defaultUserParam builds on userParamScale, so a
 * register moved to another scale gets a default to match.
 */
#include "UserParamMap.h"

#include <array>
#include <span>
#include <string_view>

namespace vq742sim {

namespace {

using S = UserParamScale;

// The registers of one scale as a list of numbers and ranges, "2, 26-29, 32-33".
struct ScaleRow
{
    // A name gives the divisor first and then the offset to subtract: under Div100Minus100 a raw
    // 12500 is 12500 / 100 - 100 = 25.00.
    S scale;
    std::string_view registers;
};

// Firmware 2.20 and later, registers 1 to 512.
constexpr ScaleRow CurrentMap[] = {
    {S::Div100Minus100,
     "2, 26-29, 32-33, 48-49, 54-55, 70-71, 78-79, 81, 97, 211-215, 218-222, 225-229, 232-236, "
     "239-243, 246-250, 253-257, 260-267, 270-272, 275-277, 280-282, 285-287, 502-505"},
    {S::Div10,
     "4-5, 94-95, 108, 112, 116, 120, 160, 166, 302-305, 307-309, 311-313, 315-317, 319-321, "
     "323-325, 327-329, 331-333, 335-337, 339-341, 343-345, 347-349, 351-353, 355-357, 359-361, "
     "363-365, 367-369, 371-373, 375-377, 379-381, 383-385, 387-389, 391-393, 395-397, 399-401, "
     "403-405, 407-409, 411-413, 415-417, 419-421, 423-425, 427-429, 431-433"},
    {S::Div100,
     "30-31, 50-53, 268-269, 273-274, 278-279, 283-284, 288-289, 296-297, 306, 310, 314, 318, "
     "322, 326, 330, 334, 338, 342, 346, 350, 354, 358, 362, 366, 370, 374, 378, 382, 386, 390, "
     "394, 398, 402, 406, 410, 414, 418, 422, 426, 430, 434-497"},
    {S::Div10Minus200, "34-45, 56-67, 82-87, 98-103"},
    {S::Div100Minus5, "75-76, 91-92"},
    {S::Div100Minus300, "107, 111, 115, 119"},
    {S::Div10Minus3000, "156"},
    {S::Div10Minus1000, "162, 298-301"},
    {S::Plain,
     "1, 3, 6-25, 46-47, 68-69, 72-74, 77, 80, 88-90, 93, 96, 104-106, 109-110, 113-114, "
     "117-118, 121-155, 157-159, 161, 163-165, 167-210, 216-217, 223-224, 230-231, 237-238, "
     "244-245, 251-252, 258-259, 290-295, 498-501, 506-512"},
};

// Firmware below 2.20, registers 1 to 492 (fewer are asked for below 2.09).
constexpr ScaleRow EarlierMap[] = {
    {S::Div100Minus100,
     "2, 26-29, 34-35, 39-40, 47-48, 52-53, 69-70, 83-86, 185-189, 192-196, 199-203, 206-210, "
     "213-217, 220-224, 227-231, 234-238, 249, 251"},
    {S::Div10,
     "4-5, 72-73, 91, 95, 99, 103, 243-246, 266-268, 270-272, 274-276, 278-280, 282-284, "
     "286-288, 290-292, 294-296, 298-300, 302-304, 306-308, 310-312, 314-316, 318-320, 322-324, "
     "326-328, 330-332, 334-336, 338-340, 342-344, 346-348, 350-352, 354-356, 358-360, 362-364, "
     "366-368, 370-372, 374-376, 378-380, 382-384, 386-388, 390-392"},
    {S::Div100,
     "30-31, 41-44, 60, 67, 265, 269, 273, 277, 281, 285, 289, 293, 297, 301, 305, 309, 313, "
     "317, 321, 325, 329, 333, 337, 341, 345, 349, 353, 357, 361, 365, 369, 373, 377, 381, 385, "
     "389, 393-456"},
    {S::Div100Minus5, "57-58, 64-65"},
    {S::Div100Minus300, "90, 94, 98, 102"},
    {S::Minus3000, "133"},
    {S::Div10Minus1000, "139, 239-242"},
    {S::Div10Minus200, "457-492"},
    {S::Plain,
     "1, 3, 6-25, 32-33, 36-38, 45-46, 49-51, 54-56, 59, 61-63, 66, 68, 71, 74-82, 87-89, "
     "92-93, 96-97, 100-101, 104-132, 134-138, 140-184, 190-191, 197-198, 204-205, 211-212, "
     "218-219, 225-226, 232-233, 247-248, 250, 252-264"},
};

// Calls f(first, last) for every number or range of the list.
template <typename F> constexpr void forEachRange(std::string_view list, F f)
{
    // "2, 26-29" gives f(2, 2) and then f(26, 29). The text is not validated here: a stray letter
    // would leave `i` where it is and loop for ever, which the static_asserts below turn into a
    // failed build.
    std::size_t i = 0;
    const auto number = [&] {
        int n = 0;
        // Stops at the first character that is not a digit and leaves `i` on it; with no digit at
        // all the result is 0, which the coverage check refuses as a register.
        while (i < list.size() && list[i] >= '0' && list[i] <= '9')
            n = n * 10 + (list[i++] - '0');
        return n;
    };
    while (i < list.size()) {
        const int first = number();
        int last = first;
        if (i < list.size() && list[i] == '-') {
            ++i;
            last = number();
        }
        f(first, last);
        while (i < list.size() && (list[i] == ',' || list[i] == ' '))
            ++i;
    }
}

// Walks the whole list even after a match, since forEachRange has no way to stop early. Both ends
// of a range belong to it.
constexpr bool listHas(std::string_view list, int reg)
{
    bool found = false;
    forEachRange(list,
                 [&](int first, int last) { found = found || (reg >= first && reg <= last); });
    return found;
}

// A misprinted list would leave a register out or give it two scales.
template <std::size_t N> constexpr bool coversEachOnce(const ScaleRow (&map)[N], int count)
{
    // Indexed by register number, so slot 0 stays unused. `count` must stay below the array's
    // size.
    std::array<int, MaxUserParams + 2> hits{};
    bool inBounds = true;
    for (const ScaleRow &row : map) {
        forEachRange(row.registers, [&](int first, int last) {
            // Checked before anything is counted, so a reversed range or a number beyond `count`
            // cannot index outside `hits`. Once false it stays false.
            inBounds = inBounds && first >= 1 && first <= last && last <= count;
            for (int reg = first; inBounds && reg <= last; ++reg)
                ++hits[static_cast<std::size_t>(reg)];
        });
    }
    // A count of 0 is a register left out, and 2 is one listed twice.
    for (int reg = 1; inBounds && reg <= count; ++reg) {
        if (hits[static_cast<std::size_t>(reg)] != 1)
            return false;
    }
    return inBounds;
}
// The count is the highest register of the map and has to change along with it.
static_assert(coversEachOnce(CurrentMap, 512));
static_assert(coversEachOnce(EarlierMap, 492));

// Believable values by scale, varied a little from register to register.
template <std::size_t N> std::uint16_t pick(int base, const std::array<int, N> &steps, int reg)
{
    // Register 50 with the six Div100 steps takes index 50 % 6 = 2, so 150 - 50 = 100, which reads
    // as 1.00. The register must not be negative, and base plus step must fit 16 bits.
    return static_cast<std::uint16_t>(base + steps[static_cast<std::size_t>(reg) % N]);
}

} // namespace

UserParamScale userParamScale(Firmware fw, int reg)
{
    // Versions are compared in hundredths, so 2.20 is 220 and 2.19 still uses the earlier map.
    const std::span<const ScaleRow> map = fw.hundredths >= 220
                                              ? std::span<const ScaleRow>(CurrentMap)
                                              : std::span<const ScaleRow>(EarlierMap);
    for (const ScaleRow &row : map) {
        // The first match is enough, as no register stands in two rows.
        if (listHas(row.registers, reg))
            return row.scale;
    }
    // Reached for numbers outside the map, such as 0, or 493 before firmware 2.20. They are not
    // reported as errors.
    return S::Plain;
}

// Returns the raw register value; the ranges noted at the cases are what it reads as once scaled.
// The result depends on firmware and register alone, so it is the same on each run.
std::uint16_t defaultUserParam(Firmware fw, int reg)
{
    switch (userParamScale(fw, reg)) {
    case S::Plain: // modes, switches and counts
        // Twelve steps from a base of 0, so the step is the value itself: register 10 gives 10 and
        // register 12 gives 0.
        return pick(0, std::array{0, 1, 0, 2, 1, 0, 5, 3, 0, 1, 10, 4}, reg);
    case S::Div100: // 1.00 to 2.50
        return pick(150, std::array{0, 50, -50, 100, 0, 25}, reg);
    case S::Div10: // 40.0 to 60.0
        return pick(500, std::array{0, 50, -50, 100, -100, 0, 25}, reg);
    case S::Div100Minus100: // 22.50 to 30.00 degrees
        // Register 26 takes step 26 % 6 = 2: 12500 - 250 = 12250, and 122.50 - 100 = 22.50.
        return pick(12500, std::array{0, 500, -250, 250, 0, 100}, reg);
    case S::Div10Minus200: // 0.00 to 5.00
        return pick(2000, std::array{0, 10, 20, 50, 5, 30}, reg);
    case S::Div100Minus5: // 0.00 to 1.00
        return pick(500, std::array{0, 50, 100, 25, 10}, reg);
    case S::Div100Minus300: // -0.50 to 1.00
        // The base is the raw form of zero, 300 * 100. Register 107 takes step 3: 30100, which
        // reads as 1.00.
        return pick(30000, std::array{0, 50, -50, 100}, reg);
    case S::Div10Minus1000: // -0.5 to 1.0
        return pick(10000, std::array{0, 5, -5, 10}, reg);
    case S::Div10Minus3000:
        // Reads as zero: 30000 / 10 - 3000.
        return 30000;
    case S::Minus3000:
        // No divisor in this scale, so zero is stored as the offset itself.
        return 3000;
    }
    // Not reached for the scales named above. The switch has no default, which lets a compiler
    // warn when a new scale lacks a case.
    return 0;
}

} // namespace vq742sim
