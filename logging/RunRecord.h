#pragma once

#include <QIODevice>
#include <QString>

#include <optional>
#include <vector>

// One station's readings from a log file, as a plot draws them: the time of each row and its
// temperature and humidity present and set values, each missing where the row's cell is empty.
struct RunSample
{
    qint64 msecsSinceEpoch = 0;
    std::optional<double> tempSv;
    std::optional<double> tempPv;
    std::optional<double> humiSv;
    std::optional<double> humiPv;
};

struct RunRecord
{
    int station = 0;
    // In time order.
    std::vector<RunSample> samples;
    // Rows that could not be read, passed over.
    qint64 skippedLines = 0;
    qint64 firstSkippedLine = 0;
};

// The rows of `station` in a log file (0: the first station in it); rows that cannot be read
// are passed over and counted. Nothing, with the reason, when the header is not a log's or the
// station has no rows.
std::optional<RunRecord> readRunRecord(QIODevice &file, int station, QString *error);
