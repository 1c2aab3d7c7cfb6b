#pragma once

#include <QString>

#include <chrono>
#include <optional>

// The log's file name at a given time: -o's argument as it is, or, when it holds a %, a pattern
// of strftime's conversions in local time, so that run-%Y-%m-%d.csv begins a file each day
// ("%%" is a percent sign). Only conversions of digits are taken, which make names that sort
// by time and mean the same in every locale.
class LogFileName
{
public:
    // Nothing, with the reason, for a pattern with a conversion it does not take.
    static std::optional<LogFileName> parse(const QString &text, QString *error);

    bool isPattern() const { return m_pattern; }
    const QString &text() const { return m_text; }
    QString at(std::chrono::system_clock::time_point when) const;

private:
    QString m_text;
    bool m_pattern = false;
};
