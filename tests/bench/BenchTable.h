#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QTemporaryDir;

// Figures of one benchmark run: samples in, medians and percentiles out.
namespace BenchStats {
// The value below which `fraction` of the samples lie (nearest rank); 0 for no samples.
double percentile(std::vector<double> samples, double fraction);
inline double median(const std::vector<double> &samples)
{
    return percentile(samples, 0.5);
}
// The ratio of the two samples' medians and, from resampling both, the interval that holds
// 90 % of the resampled ratios: how far the verdict could move on another run like this one.
struct Ratio
{
    double ofMedians = 0;
    double low = 0;
    double high = 0;
};
Ratio ratioOfMedians(const std::vector<double> &numerator, const std::vector<double> &denominator);
} // namespace BenchStats

namespace BenchWire {
// A byte on the line at 115200 baud: start bit, eight data bits, stop bit.
constexpr double byteSeconds = 10.0 / 115200.0;
} // namespace BenchWire

// The process's processor time so far, every thread, in seconds: what a measurement that is
// about the program's own work counts, whatever else the machine runs meanwhile.
double cpuSeconds();

// /dev/shm where it exists, else `fallback`: a folder where a sync to disk costs nothing.
QString scratchFolder(const QTemporaryDir &fallback);

// The one table ./bench prints: a row per figure, what it was measured against, its target and
// whether it was met. A row without a target is shown for information. Figures of repeated
// measurements are given as min / median / max of the repetitions.
class BenchTable
{
public:
    struct Row
    {
        QString section;
        QString name;
        QString figure;
        QString reference;
        QString target;
        bool hasTarget = false;
        bool met = true;
    };

    void add(const QString &section, const QString &name, const QString &figure,
             const QString &reference, const QString &target, bool met);
    // A figure shown for information, with no target.
    void inform(const QString &section, const QString &name, const QString &figure,
                const QString &reference = {});
    // A row that could not be measured at all counts as missed.
    void fail(const QString &section, const QString &name, const QString &why);

    void print() const;
    bool allMet() const;
    int missed() const;

private:
    std::vector<Row> m_rows;
};

// "1.23 ms" and the like.
QString ms(double seconds);
QString us(double seconds);
QString mib(double kib);
QString plain(double value, int decimals = 3);
// "min / median / max" of the samples, each formatted by `format`, the unit written once.
QString spread(const std::vector<double> &samples, QString (*format)(double));
inline QString spread(const std::vector<double> &samples)
{
    return spread(samples, [](double v) { return plain(v); });
}
