#include "TrendBench.h"

#include "BenchTable.h"
#include "app/TrendChart.h"
#include "plot/TrendHistory.h"

#include <QFile>
#include <QImage>

#include <cmath>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {
const QString Section = QStringLiteral("6. Trend");
constexpr qint64 IntervalMs = 500;
const qint64 TrendStart = 1'798'000'000'000;

// This process's resident memory now, in KiB (VmRSS); -1 when it cannot be read.
long long ownResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Poll k of a chamber that follows a slow cycle with a little wobble.
RunSample trendPoll(qint64 k)
{
    RunSample sample;
    sample.msecsSinceEpoch = TrendStart + k * IntervalMs;
    if (k % 500 == 499)
        return sample;
    const double phase = double(k) / 7200.0;
    sample.tempSv = 25.0;
    sample.tempPv = 25.0 + 5.0 * std::sin(phase) + 0.03 * double(k % 7);
    sample.humiSv = 50.0;
    sample.humiPv = 50.0 + 10.0 * std::cos(phase) + 0.1 * double(k % 5);
    return sample;
}

struct Trend
{
    TrendHistory history;
    TrendChart chart{history, 1};
    QImage picture;
    qint64 polls = 0;

    Trend() : picture(720, 400, QImage::Format_RGB32) { chart.resize(720, 400); }
    // Polls up to `total`, the chart redrawn after every hundredth as a window shows it.
    void pollUntil(qint64 total)
    {
        for (; polls < total; ++polls) {
            history.add(trendPoll(polls));
            if (polls % 100 == 99)
                chart.render(&picture);
        }
    }
};
} // namespace

void runTrendBench(BenchTable &table, int redraws)
{
    // What earlier parts freed would otherwise take the trend's first allocations without a
    // page more resident, and its share would read as none.
    malloc_trim(0);
    const long long before = ownResidentKiB();
    auto trend = std::make_unique<Trend>();
    // The whole run, whose buckets are all in use by the 1,000th poll: what is compared is the
    // polls' share, not a span filling up and drawing more (the 8 h span does so for 8 h).
    trend->chart.setSpan(TrendHistory::All);
    trend->pollUntil(1000);
    const long long early = ownResidentKiB();
    trend->pollUntil(100000);
    const long long late = ownResidentKiB();
    if (before < 0 || late < 0) {
        table.fail(Section, QStringLiteral("resident memory, 100,000 / 1,000 polls"),
                   QStringLiteral("/proc/self/status unreadable"));
    } else if (early <= before) {
        table.fail(Section, QStringLiteral("resident memory, 100,000 / 1,000 polls"),
                   QStringLiteral("no growth after 1,000 polls to compare with"));
    } else {
        // The trend's own share: what the process holds more than before it was made.
        const double ratio = double(late - before) / double(early - before);
        table.add(Section, QStringLiteral("resident memory, 100,000 / 1,000 polls"), plain(ratio),
                  mib(double(early - before)) + QStringLiteral(" after 1,000, the whole run shown"),
                  QStringLiteral("<= 1.05"), ratio <= 1.05);
    }

    trend->chart.setSpan(TrendHistory::EightHours);
    std::vector<double> seconds;
    seconds.reserve(std::size_t(redraws));
    for (int i = 0; i < redraws; ++i) {
        trend->pollUntil(trend->polls + 1);
        const double start = cpuSeconds();
        trend->chart.render(&trend->picture);
        seconds.push_back(cpuSeconds() - start);
    }
    const double p90 = BenchStats::percentile(seconds, 0.9);
    table.add(Section, QStringLiteral("redraw over 8 h (720 x 400), p90 CPU"), ms(p90),
              spread(seconds, ms), QStringLiteral("<= 2 ms"), p90 <= 0.002);
}
