#include "station/NumberList.h"

#include <QRegularExpression>

#include <QSet>

std::optional<int> parseWholeNumber(QStringView text, int low, int high, QString *error)
{
    const QStringView trimmed = text.trimmed();
    bool ok = trimmed.size() <= 9 && !trimmed.isEmpty();
    for (const QChar c : trimmed)
        ok = ok && c.isDigit() && c.unicode() < 128;
    const int value = ok ? trimmed.toInt(&ok) : 0;
    if (!ok) {
        *error = QStringLiteral("\"%1\" is not a whole number").arg(text);
        return std::nullopt;
    }
    if (value < low || value > high) {
        *error = QStringLiteral("%1 is out of range (%2 ~ %3)").arg(value).arg(low).arg(high);
        return std::nullopt;
    }
    return value;
}

std::optional<QList<int>> parseNumberList(QStringView text, int low, int high, QString *error)
{
    QList<int> numbers;
    QSet<int> seen;
    if (text.trimmed().isEmpty()) {
        *error = QStringLiteral("the list is empty");
        return std::nullopt;
    }
    for (const QStringView part : text.split(QLatin1Char(','))) {
        const qsizetype dash = part.indexOf(QLatin1Char('-'));
        const std::optional<int> first =
            parseWholeNumber(dash < 0 ? part : part.first(dash), low, high, error);
        if (!first)
            return std::nullopt;
        int last = *first;
        if (dash >= 0) {
            const std::optional<int> end =
                parseWholeNumber(part.sliced(dash + 1), low, high, error);
            if (!end)
                return std::nullopt;
            if (*end < *first) {
                *error = QStringLiteral("the range %1 runs backwards").arg(part.trimmed());
                return std::nullopt;
            }
            last = *end;
        }
        for (int n = *first; n <= last; ++n) {
            if (!seen.contains(n)) {
                seen.insert(n);
                numbers << n;
            }
        }
    }
    return numbers;
}

bool isDecimalNumber(QStringView text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)\\s*$"));
    return form.match(text.toString()).hasMatch();
}
