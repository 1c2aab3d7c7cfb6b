#pragma once

#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

// A length of time as typed on the command line: a whole number and a unit, "500ms", "1s",
// "10m", "72h", "3d", "2w"; the unit is never left out. Nothing for anything else, zero, or more
// than a year.
std::optional<std::chrono::milliseconds> parseDuration(QStringView text);

// A time left as a clock shows it: "1:05", "12:00:30".
QString clockText(qint64 seconds);
