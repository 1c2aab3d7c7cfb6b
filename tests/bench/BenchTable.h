#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Figures of one benchmark run: samples in, medians and percentiles out.
namespace BenchStats {
// The value below which `fraction` of the samples lie (nearest rank); 0 for no samples.
double percentile(std::vector<double> samples, double fraction);
inline double median(const std::vector<double> &samples)
{
    return percentile(samples, 0.5);
}
} // namespace BenchStats

// The one table ./bench prints: a row per figure, what it was measured against, its target and
// whether it was met. A row without a target is shown for information.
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
