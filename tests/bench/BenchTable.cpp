/*
 * Turns the samples of the benchmarks into figures and collects them in a table. The statistics
 * work on plain vectors of doubles, and the formatting functions turn values into text with a
 * unit. Results reach the table through add(), inform() or fail(), which differ in whether a row
 * has a target and has met it; missed(), allMet() and print() go by those two flags. Rows are
 * printed in the order they were added.
 */
#include "BenchTable.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

// Nearest-rank percentile, so the result is a measured sample and never a value between two. With
// 4 samples, 0.5 gives rank 2 and 0.95 gives ceil(3.8) = 4, the largest. The vector is taken by
// value because it gets sorted.
double BenchStats::percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * double(samples.size())));
    // Keeps the rank within the samples: a fraction of 0 gives rank 0, which becomes 1, the
    // smallest.
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

// Gives the ratio of the two medians with an interval found by bootstrap: both sides are drawn
// anew from their own samples, with repeats, and the ratio is taken again. When either side is
// empty the Ratio comes back as constructed.
BenchStats::Ratio BenchStats::ratioOfMedians(const std::vector<double> &numerator,
                                             const std::vector<double> &denominator)
{
    Ratio r;
    if (numerator.empty() || denominator.empty())
        return r;
    r.ofMedians = median(numerator) / median(denominator);
    // A fixed seed: the same samples give the same interval.
    std::mt19937 random(742);
    const auto resample = [&random](const std::vector<double> &from) {
        // Both bounds are included, hence size() - 1. The check for empty samples above keeps this
        // from wrapping round.
        std::uniform_int_distribution<std::size_t> pick(0, from.size() - 1);
        std::vector<double> out(from.size());
        for (double &v : out)
            v = from[pick(random)];
        return out;
    };
    std::vector<double> ratios;
    // Of the 2000 ratios, the 100th and the 1900th in order become low and high, which leaves the
    // middle 90 percent between them.
    for (int i = 0; i < 2000; ++i)
        ratios.push_back(median(resample(numerator)) / median(resample(denominator)));
    r.low = percentile(ratios, 0.05);
    r.high = percentile(ratios, 0.95);
    return r;
}

// Prefers the memory-backed folder of Linux, which keeps the disk out of the timings. The fallback
// has to outlive the use of the path, since a QTemporaryDir normally deletes its folder when
// destroyed.
QString scratchFolder(const QTemporaryDir &fallback)
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : fallback.path();
}

// Processor time used by this process, not time on the clock; take the difference of two calls.
double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

void BenchTable::add(const QString &section, const QString &name, const QString &figure,
                     const QString &reference, const QString &target, bool met)
{
    m_rows.push_back({section, name, figure, reference, target, true, met});
}

void BenchTable::inform(const QString &section, const QString &name, const QString &figure,
                        const QString &reference)
{
    m_rows.push_back({section, name, figure, reference, QStringLiteral("-"), false, true});
}

// A part that could not be measured counts as a missed target, so allMet() turns false. The reason
// stands in the place of the figure.
void BenchTable::fail(const QString &section, const QString &name, const QString &why)
{
    m_rows.push_back({section, name, why, QString(), QStringLiteral("-"), true, false});
}

bool BenchTable::allMet() const
{
    return missed() == 0;
}

int BenchTable::missed() const
{
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(),
                                          [](const Row &r) { return r.hasTarget && !r.met; }));
}

void BenchTable::print() const
{
    const QStringList headers = {
        QStringLiteral("Row"), QStringLiteral("Figure (min / median / max)"),
        QStringLiteral("Reference"), QStringLiteral("Target"), QStringLiteral("")};
    qsizetype widths[4] = {headers[0].size(), headers[1].size(), headers[2].size(),
                           headers[3].size()};
    for (const Row &r : m_rows) {
        widths[0] = std::max(widths[0], r.name.size());
        widths[1] = std::max(widths[1], r.figure.size());
        widths[2] = std::max(widths[2], r.reference.size());
        widths[3] = std::max(widths[3], r.target.size());
    }
    const auto line = [&](const QString &a, const QString &b, const QString &c, const QString &d,
                          const QString &e) {
        std::printf("%s  %s  %s  %s  %s\n", qPrintable(a.leftJustified(widths[0])),
                    qPrintable(b.rightJustified(widths[1])), qPrintable(c.leftJustified(widths[2])),
                    qPrintable(d.leftJustified(widths[3])), qPrintable(e));
    };
    line(headers[0], headers[1], headers[2], headers[3], headers[4]);
    QString section;
    for (const Row &r : m_rows) {
        // The heading is printed when the section changes, so rows of one section have to be added
        // one after another or it appears again.
        if (r.section != section) {
            section = r.section;
            std::printf("\n%s\n", qPrintable(section));
        }
        line(r.name, r.figure, r.reference, r.target,
             !r.hasTarget ? QString()
             : r.met      ? QStringLiteral("ok")
                          : QStringLiteral("MISSED"));
    }
    std::printf("\n%d of the targets missed\n", missed());
    std::fflush(stdout);
}

QString ms(double seconds)
{
    return QString::number(seconds * 1e3, 'f', 3) + QStringLiteral(" ms");
}

QString us(double seconds)
{
    // Below 10 us there are three decimals, otherwise one: 2.5 us reads "2.500 us" and 25 us reads
    // "25.0 us".
    return QString::number(seconds * 1e6, 'f', seconds < 10e-6 ? 3 : 1) + QStringLiteral(" us");
}

QString mib(double kib)
{
    return QString::number(kib / 1024.0, 'f', 1) + QStringLiteral(" MiB");
}

QString plain(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Shows smallest, median and largest sample, each through the given format.
QString spread(const std::vector<double> &samples, QString (*format)(double))
{
    if (samples.empty())
        return QStringLiteral("no samples");
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    QStringList parts = {format(*low), format(BenchStats::median(samples)), format(*high)};
    // "1.0 / 1.2 / 1.9 ms" rather than the unit three times.
    const qsizetype space = parts.last().lastIndexOf(QLatin1Char(' '));
    if (space > 0) {
        const QString unit = parts.last().mid(space);
        // The unit is dropped from the first two only when all three share it; with mixed units
        // each value keeps its own.
        if (parts[0].endsWith(unit) && parts[1].endsWith(unit)) {
            parts[0].chop(unit.size());
            parts[1].chop(unit.size());
        }
    }
    return parts.join(QStringLiteral(" / "));
}
