#include "BenchTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double BenchStats::percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * double(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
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
    const QStringList headers = {QStringLiteral("Row"), QStringLiteral("Figure"),
                                 QStringLiteral("Reference"), QStringLiteral("Target"),
                                 QStringLiteral("")};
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
    return QString::number(seconds * 1e6, 'f', 1) + QStringLiteral(" us");
}
