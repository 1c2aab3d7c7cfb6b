#pragma once

// Everything the firmware version decides, gate by gate, as the controller's firmware table
// gives it. A window takes the version when it opens and keeps what follows while it is open;
// 0, not identified yet, is the oldest firmware and passes no gate. The version is compared as
// a double against the constants as written, so a version equal to one belongs to the newer side.

// Greater than 1.6 (1.6 itself is the older side): 13 run-parameter registers instead of 16;
// the 59-byte present-values reply instead of 49, and the tall monitor window.
constexpr bool firmwareAfter1_6(double firmwareVersion)
{
    return firmwareVersion > 1.6;
}

// 2.2 or more: maxPatternNo 100 instead of 300 (patterns, segments, pattern names); the current
// user-parameter map instead of the earlier one.
constexpr bool firmwareFrom2_2(double firmwareVersion)
{
    return firmwareVersion >= 2.2;
}

// The highest pattern number the controller holds. Pattern names in the text registers follow
// the same gate.
constexpr int maxPatternNo(double firmwareVersion)
{
    return firmwareFrom2_2(firmwareVersion) ? 100 : 300;
}

// 2.2 / 2.09 / 1.81 or more, else lower: how many user-parameter registers the controller has
// and the name list that names them.
struct UserParamFirmwareRow
{
    double from;
    int registerCount;
    const char *nameList;
};

// Newest first: the first row whose version the firmware reaches decides; anything lower takes
// the oldest.
inline constexpr UserParamFirmwareRow UserParamFirmwareRows[] = {
    {2.2, 512, "UP220.TXT"},
    {2.09, 492, "UP209.TXT"},
    {1.81, 456, "UP181.TXT"},
};
inline constexpr UserParamFirmwareRow OldestUserParamFirmwareRow = {0, 392, "UP100.TXT"};

constexpr const UserParamFirmwareRow &userParamFirmwareRow(double firmwareVersion)
{
    for (const UserParamFirmwareRow &row : UserParamFirmwareRows) {
        if (firmwareVersion >= row.from)
            return row;
    }
    return OldestUserParamFirmwareRow;
}
