/*
 * Turns a firmware version and a register number into the rule that converts the register's raw
 * word to engineering units and back. Two tables list the registers by scale; expand unrolls each
 * at compile time into an array indexed by register number, so a lookup is one bounds check and
 * one array read, and a faulty table stops the build. The public functions chain the steps: the
 * firmware picks the map, the map gives the scale, and the scale gives the RegisterConversion that
 * formats or inverts the value.
 */
#include "userparams/UserParamScale.h"

#include "link/FirmwareGates.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {
using S = UserParamScale;

// One scale and every register it applies to, as a list of numbers and ranges with both ends
// included: "2, 26-29, 32-33".
struct ScaleRow
{
    UserParamScale scale;
    std::string_view registers;
};

// Firmware 2.2 and newer, registers 1 to 512. From 306 to 433 the registers come in groups of
// four: the first of each is Div100, the other three Div10.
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

// Firmware older than 2.2, registers 1 to 492, for the 392-, 456- and 492-register controllers
// alike. From 265 to 392 the registers come in groups of four: the first of each is Div100, the
// other three Div10.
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

constexpr int CurrentMapCount = 512;
constexpr int EarlierMapCount = 492;
// Both maps share one array size, so this has to be the larger of the two counts; the earlier map
// leaves its entries above 492 Plain.
constexpr int MaxMapCount = CurrentMapCount;

// The scale of every register of a map, indexed by register number (index 0 unused), and
// whether the lists gave each register from 1 to the map's count exactly once: a misprinted
// list (a register left out or given twice, a range reaching outside, a stray character)
// fails the check below.
struct ExpandedMap
{
    // Value-initialised, so an entry no list reaches is Plain, the enumerator with value 0.
    std::array<UserParamScale, MaxMapCount + 1> scales{};
    bool eachRegisterOnce = true;
};

// Walks each row's text once: "2, 26-29" gives mark(scale, 2, 2) and then mark(scale, 26, 29). An
// error only clears the flag and parsing carries on. The count must not exceed MaxMapCount, which
// sizes both arrays.
template <std::size_t N> constexpr ExpandedMap expand(const ScaleRow (&map)[N], int count)
{
    ExpandedMap expanded;
    std::array<int, MaxMapCount + 1> listed{};
    const auto mark = [&](UserParamScale scale, int first, int last) {
        // Refused before the loop, since an index beyond the arrays is not allowed in a constant
        // expression. This also catches the -1 that number returns when there are no digits: "5-"
        // gives first 5 and last -1.
        if (first < 1 || last < first || last > count) {
            expanded.eachRegisterOnce = false;
            return;
        }
        for (int r = first; r <= last; ++r) {
            // Counted rather than flagged, so that a register given twice ends at 2 and fails the
            // final check.
            ++listed[static_cast<std::size_t>(r)];
            expanded.scales[static_cast<std::size_t>(r)] = scale;
        }
    };
    for (const ScaleRow &row : map) {
        const std::string_view list = row.registers;
        std::size_t i = 0;
        const auto number = [&] {
            int n = 0;
            const std::size_t start = i;
            while (i < list.size() && list[i] >= '0' && list[i] <= '9')
                n = n * 10 + (list[i++] - '0');
            return i > start ? n : -1;
        };
        while (i < list.size()) {
            const int first = number();
            int last = first;
            if (i < list.size() && list[i] == '-') {
                ++i;
                last = number();
            }
            mark(row.scale, first, last);
            if (i < list.size() && list.substr(i, 2) != ", ")
                expanded.eachRegisterOnce = false;
            // Steps over the separator, or over two characters of anything else, so a stray
            // character cannot keep the loop from ending. After the last number there is no
            // separator and i already stands at the end.
            i = i < list.size() ? i + 2 : i;
        }
    }
    for (int r = 1; r <= count; ++r) {
        if (listed[static_cast<std::size_t>(r)] != 1)
            expanded.eachRegisterOnce = false;
    }
    return expanded;
}

constexpr ExpandedMap CurrentScales = expand(CurrentMap, CurrentMapCount);
constexpr ExpandedMap EarlierScales = expand(EarlierMap, EarlierMapCount);
static_assert(CurrentScales.eachRegisterOnce);
static_assert(EarlierScales.eachRegisterOnce);

// The count is the map's, not the controller's: on a 392-register controller, register 400 still
// gets the earlier map's Div100. The bounds check keeps 0, negative and too large numbers away
// from the array.
UserParamScale scaleIn(const ExpandedMap &map, int count, int registerNumber)
{
    return registerNumber >= 1 && registerNumber <= count
               ? map.scales[static_cast<std::size_t>(registerNumber)]
               : UserParamScale::Plain;
}
} // namespace

// The arguments are divisor, offset and decimals: with Div100Minus100 a raw 12345 reads 12345 /
// 100 - 100 = 23.45.
RegisterConversion userParamConversion(UserParamScale scale)
{
    switch (scale) {
    case UserParamScale::Div100:
        return RegisterConversion::scaled(100, 0, 2);
    case UserParamScale::Div10:
        return RegisterConversion::scaled(10, 0, 1);
    case UserParamScale::Div100Minus100:
        return RegisterConversion::scaled(100, -100, 2);
    case UserParamScale::Div10Minus200:
        return RegisterConversion::scaled(10, -200, 2);
    case UserParamScale::Div100Minus5:
        return RegisterConversion::scaled(100, -5, 2);
    case UserParamScale::Div100Minus300:
        return RegisterConversion::scaled(100, -300, 2);
    case UserParamScale::Div10Minus1000:
        return RegisterConversion::scaled(10, -1000, 1);
    case UserParamScale::Div10Minus3000:
        return RegisterConversion::scaled(10, -3000, 1);
    case UserParamScale::Minus3000:
        return RegisterConversion::scaled(1, -3000, 0);
    case UserParamScale::Plain:
        break;
    }
    return RegisterConversion::plain();
}

// The same register can differ between the maps: 156 is Div10Minus3000 from firmware 2.2, so a raw
// 31000 reads 100.0, but Plain before it, where the same word reads 31000.
UserParamScale userParamScale(double firmwareVersion, int registerNumber)
{
    return firmwareFrom2_2(firmwareVersion)
               ? scaleIn(CurrentScales, CurrentMapCount, registerNumber)
               : scaleIn(EarlierScales, EarlierMapCount, registerNumber);
}

QString userParamRealText(double firmwareVersion, int registerNumber, quint16 raw)
{
    return userParamConversion(userParamScale(firmwareVersion, registerNumber)).realText(raw);
}

// Undoes the scaling of userParamRealText: 23.45 on register 2 gives (23.45 + 100) * 100 = 12345.
// A value below the scale's range, such as -101 there, gives a negative result, -100, which a
// quint16 could not hold.
double userParamRawFromValue(double firmwareVersion, int registerNumber, double value)
{
    return userParamConversion(userParamScale(firmwareVersion, registerNumber)).rawFromValue(value);
}
