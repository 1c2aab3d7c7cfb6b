#include "userparams/UserParamScale.h"

#include <cstddef>

namespace {
using S = UserParamScale;

// Registers first to last, both included.
struct UserParamRange
{
    int first;
    int last;
    UserParamScale scale;
};

// Firmware 2.2 and newer, registers 1 to 512. From 306 to 433 the registers come in groups of
// four: the first of each is Div100, the other three Div10.
constexpr UserParamRange CurrentMap[] = {
    // Div100Minus100
    {2, 2, S::Div100Minus100},
    {26, 29, S::Div100Minus100},
    {32, 33, S::Div100Minus100},
    {48, 49, S::Div100Minus100},
    {54, 55, S::Div100Minus100},
    {70, 71, S::Div100Minus100},
    {78, 79, S::Div100Minus100},
    {81, 81, S::Div100Minus100},
    {97, 97, S::Div100Minus100},
    {211, 215, S::Div100Minus100},
    {218, 222, S::Div100Minus100},
    {225, 229, S::Div100Minus100},
    {232, 236, S::Div100Minus100},
    {239, 243, S::Div100Minus100},
    {246, 250, S::Div100Minus100},
    {253, 257, S::Div100Minus100},
    {260, 267, S::Div100Minus100},
    {270, 272, S::Div100Minus100},
    {275, 277, S::Div100Minus100},
    {280, 282, S::Div100Minus100},
    {285, 287, S::Div100Minus100},
    {502, 505, S::Div100Minus100},
    // Div10
    {4, 5, S::Div10},
    {94, 95, S::Div10},
    {108, 108, S::Div10},
    {112, 112, S::Div10},
    {116, 116, S::Div10},
    {120, 120, S::Div10},
    {160, 160, S::Div10},
    {166, 166, S::Div10},
    {302, 305, S::Div10},
    {307, 309, S::Div10},
    {311, 313, S::Div10},
    {315, 317, S::Div10},
    {319, 321, S::Div10},
    {323, 325, S::Div10},
    {327, 329, S::Div10},
    {331, 333, S::Div10},
    {335, 337, S::Div10},
    {339, 341, S::Div10},
    {343, 345, S::Div10},
    {347, 349, S::Div10},
    {351, 353, S::Div10},
    {355, 357, S::Div10},
    {359, 361, S::Div10},
    {363, 365, S::Div10},
    {367, 369, S::Div10},
    {371, 373, S::Div10},
    {375, 377, S::Div10},
    {379, 381, S::Div10},
    {383, 385, S::Div10},
    {387, 389, S::Div10},
    {391, 393, S::Div10},
    {395, 397, S::Div10},
    {399, 401, S::Div10},
    {403, 405, S::Div10},
    {407, 409, S::Div10},
    {411, 413, S::Div10},
    {415, 417, S::Div10},
    {419, 421, S::Div10},
    {423, 425, S::Div10},
    {427, 429, S::Div10},
    {431, 433, S::Div10},
    // Div100
    {30, 31, S::Div100},
    {50, 53, S::Div100},
    {268, 269, S::Div100},
    {273, 274, S::Div100},
    {278, 279, S::Div100},
    {283, 284, S::Div100},
    {288, 289, S::Div100},
    {296, 297, S::Div100},
    {306, 306, S::Div100},
    {310, 310, S::Div100},
    {314, 314, S::Div100},
    {318, 318, S::Div100},
    {322, 322, S::Div100},
    {326, 326, S::Div100},
    {330, 330, S::Div100},
    {334, 334, S::Div100},
    {338, 338, S::Div100},
    {342, 342, S::Div100},
    {346, 346, S::Div100},
    {350, 350, S::Div100},
    {354, 354, S::Div100},
    {358, 358, S::Div100},
    {362, 362, S::Div100},
    {366, 366, S::Div100},
    {370, 370, S::Div100},
    {374, 374, S::Div100},
    {378, 378, S::Div100},
    {382, 382, S::Div100},
    {386, 386, S::Div100},
    {390, 390, S::Div100},
    {394, 394, S::Div100},
    {398, 398, S::Div100},
    {402, 402, S::Div100},
    {406, 406, S::Div100},
    {410, 410, S::Div100},
    {414, 414, S::Div100},
    {418, 418, S::Div100},
    {422, 422, S::Div100},
    {426, 426, S::Div100},
    {430, 430, S::Div100},
    {434, 497, S::Div100},
    // Div10Minus200
    {34, 45, S::Div10Minus200},
    {56, 67, S::Div10Minus200},
    {82, 87, S::Div10Minus200},
    {98, 103, S::Div10Minus200},
    // Div100Minus5
    {75, 76, S::Div100Minus5},
    {91, 92, S::Div100Minus5},
    // Div100Minus300
    {107, 107, S::Div100Minus300},
    {111, 111, S::Div100Minus300},
    {115, 115, S::Div100Minus300},
    {119, 119, S::Div100Minus300},
    // Div10Minus3000
    {156, 156, S::Div10Minus3000},
    // Div10Minus1000
    {162, 162, S::Div10Minus1000},
    {298, 301, S::Div10Minus1000},
    // Plain
    {1, 1, S::Plain},
    {3, 3, S::Plain},
    {6, 25, S::Plain},
    {46, 47, S::Plain},
    {68, 69, S::Plain},
    {72, 74, S::Plain},
    {77, 77, S::Plain},
    {80, 80, S::Plain},
    {88, 90, S::Plain},
    {93, 93, S::Plain},
    {96, 96, S::Plain},
    {104, 106, S::Plain},
    {109, 110, S::Plain},
    {113, 114, S::Plain},
    {117, 118, S::Plain},
    {121, 155, S::Plain},
    {157, 159, S::Plain},
    {161, 161, S::Plain},
    {163, 165, S::Plain},
    {167, 210, S::Plain},
    {216, 217, S::Plain},
    {223, 224, S::Plain},
    {230, 231, S::Plain},
    {237, 238, S::Plain},
    {244, 245, S::Plain},
    {251, 252, S::Plain},
    {258, 259, S::Plain},
    {290, 295, S::Plain},
    {498, 501, S::Plain},
    {506, 512, S::Plain},
};

// Firmware older than 2.2, registers 1 to 492, for the 392-, 456- and 492-register controllers
// alike. From 265 to 392 the registers come in groups of four: the first of each is Div100, the
// other three Div10.
constexpr UserParamRange EarlierMap[] = {
    // Div100Minus100
    {2, 2, S::Div100Minus100},
    {26, 29, S::Div100Minus100},
    {34, 35, S::Div100Minus100},
    {39, 40, S::Div100Minus100},
    {47, 48, S::Div100Minus100},
    {52, 53, S::Div100Minus100},
    {69, 70, S::Div100Minus100},
    {83, 86, S::Div100Minus100},
    {185, 189, S::Div100Minus100},
    {192, 196, S::Div100Minus100},
    {199, 203, S::Div100Minus100},
    {206, 210, S::Div100Minus100},
    {213, 217, S::Div100Minus100},
    {220, 224, S::Div100Minus100},
    {227, 231, S::Div100Minus100},
    {234, 238, S::Div100Minus100},
    {249, 249, S::Div100Minus100},
    {251, 251, S::Div100Minus100},
    // Div10
    {4, 5, S::Div10},
    {72, 73, S::Div10},
    {91, 91, S::Div10},
    {95, 95, S::Div10},
    {99, 99, S::Div10},
    {103, 103, S::Div10},
    {243, 246, S::Div10},
    {266, 268, S::Div10},
    {270, 272, S::Div10},
    {274, 276, S::Div10},
    {278, 280, S::Div10},
    {282, 284, S::Div10},
    {286, 288, S::Div10},
    {290, 292, S::Div10},
    {294, 296, S::Div10},
    {298, 300, S::Div10},
    {302, 304, S::Div10},
    {306, 308, S::Div10},
    {310, 312, S::Div10},
    {314, 316, S::Div10},
    {318, 320, S::Div10},
    {322, 324, S::Div10},
    {326, 328, S::Div10},
    {330, 332, S::Div10},
    {334, 336, S::Div10},
    {338, 340, S::Div10},
    {342, 344, S::Div10},
    {346, 348, S::Div10},
    {350, 352, S::Div10},
    {354, 356, S::Div10},
    {358, 360, S::Div10},
    {362, 364, S::Div10},
    {366, 368, S::Div10},
    {370, 372, S::Div10},
    {374, 376, S::Div10},
    {378, 380, S::Div10},
    {382, 384, S::Div10},
    {386, 388, S::Div10},
    {390, 392, S::Div10},
    // Div100
    {30, 31, S::Div100},
    {41, 44, S::Div100},
    {60, 60, S::Div100},
    {67, 67, S::Div100},
    {265, 265, S::Div100},
    {269, 269, S::Div100},
    {273, 273, S::Div100},
    {277, 277, S::Div100},
    {281, 281, S::Div100},
    {285, 285, S::Div100},
    {289, 289, S::Div100},
    {293, 293, S::Div100},
    {297, 297, S::Div100},
    {301, 301, S::Div100},
    {305, 305, S::Div100},
    {309, 309, S::Div100},
    {313, 313, S::Div100},
    {317, 317, S::Div100},
    {321, 321, S::Div100},
    {325, 325, S::Div100},
    {329, 329, S::Div100},
    {333, 333, S::Div100},
    {337, 337, S::Div100},
    {341, 341, S::Div100},
    {345, 345, S::Div100},
    {349, 349, S::Div100},
    {353, 353, S::Div100},
    {357, 357, S::Div100},
    {361, 361, S::Div100},
    {365, 365, S::Div100},
    {369, 369, S::Div100},
    {373, 373, S::Div100},
    {377, 377, S::Div100},
    {381, 381, S::Div100},
    {385, 385, S::Div100},
    {389, 389, S::Div100},
    {393, 456, S::Div100},
    // Div100Minus5
    {57, 58, S::Div100Minus5},
    {64, 65, S::Div100Minus5},
    // Div100Minus300
    {90, 90, S::Div100Minus300},
    {94, 94, S::Div100Minus300},
    {98, 98, S::Div100Minus300},
    {102, 102, S::Div100Minus300},
    // Minus3000
    {133, 133, S::Minus3000},
    // Div10Minus1000
    {139, 139, S::Div10Minus1000},
    {239, 242, S::Div10Minus1000},
    // Div10Minus200
    {457, 492, S::Div10Minus200},
    // Plain
    {1, 1, S::Plain},
    {3, 3, S::Plain},
    {6, 25, S::Plain},
    {32, 33, S::Plain},
    {36, 38, S::Plain},
    {45, 46, S::Plain},
    {49, 51, S::Plain},
    {54, 56, S::Plain},
    {59, 59, S::Plain},
    {61, 63, S::Plain},
    {66, 66, S::Plain},
    {68, 68, S::Plain},
    {71, 71, S::Plain},
    {74, 82, S::Plain},
    {87, 89, S::Plain},
    {92, 93, S::Plain},
    {96, 97, S::Plain},
    {100, 101, S::Plain},
    {104, 132, S::Plain},
    {134, 138, S::Plain},
    {140, 184, S::Plain},
    {190, 191, S::Plain},
    {197, 198, S::Plain},
    {204, 205, S::Plain},
    {211, 212, S::Plain},
    {218, 219, S::Plain},
    {225, 226, S::Plain},
    {232, 233, S::Plain},
    {247, 248, S::Plain},
    {250, 250, S::Plain},
    {252, 264, S::Plain},
};

constexpr int CurrentMapCount = 512;
constexpr int EarlierMapCount = 492;

// Every register from 1 to `count` lies in exactly one range, and no range reaches outside.
template <std::size_t N> constexpr bool coversExactly(const UserParamRange (&map)[N], int count)
{
    for (const UserParamRange &range : map) {
        if (range.first < 1 || range.last < range.first || range.last > count)
            return false;
    }
    for (int r = 1; r <= count; ++r) {
        int rows = 0;
        for (const UserParamRange &range : map) {
            if (r >= range.first && r <= range.last)
                ++rows;
        }
        if (rows != 1)
            return false;
    }
    return true;
}
static_assert(coversExactly(CurrentMap, CurrentMapCount));
static_assert(coversExactly(EarlierMap, EarlierMapCount));

template <std::size_t N> UserParamScale scaleIn(const UserParamRange (&map)[N], int registerNumber)
{
    for (const UserParamRange &range : map) {
        if (registerNumber >= range.first && registerNumber <= range.last)
            return range.scale;
    }
    return UserParamScale::Plain;
}
} // namespace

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

UserParamScale userParamScale(double firmwareVersion, int registerNumber)
{
    return firmwareVersion >= 2.2 ? scaleIn(CurrentMap, registerNumber)
                                  : scaleIn(EarlierMap, registerNumber);
}

QString userParamRealText(double firmwareVersion, int registerNumber, quint16 raw)
{
    return userParamConversion(userParamScale(firmwareVersion, registerNumber)).realText(raw);
}

double userParamRawFromValue(double firmwareVersion, int registerNumber, double value)
{
    return userParamConversion(userParamScale(firmwareVersion, registerNumber)).rawFromValue(value);
}
