#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// A list of whole numbers as a technician types stations or patterns: single numbers and
// ranges joined by commas, "1,4,10-20". Every number must lie within low..high and a range must
// not run backwards. The numbers keep the order given, each only once. Nothing, with the reason
// in `error`, for anything else.
std::optional<QList<int>> parseNumberList(QStringView text, int low, int high, QString *error);

// One whole number within low..high, as the list takes it.
std::optional<int> parseWholeNumber(QStringView text, int low, int high, QString *error);

// A decimal number as a backup file's value column and `write` take it: an optional sign,
// digits with at most one point ("-40.5", "-.5", "25."), blanks around it; no exponent, no
// comma, no unit, no "nan" or "inf".
bool isDecimalNumber(QStringView text);
