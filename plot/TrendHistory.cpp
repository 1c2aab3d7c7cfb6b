/*
 * Condenses a stream of samples into a fixed number of buckets for each time span, so that memory
 * does not grow with the run. A sample is first checked for which series it continues, then
 * offered to every tier. The fixed spans use their buckets as a ring that drops the oldest, while
 * the All tier counts from its oldest bucket and doubles the bucket width when it runs out of
 * room. Readers ask how many buckets a span holds and index them from the oldest; some may be
 * empty.
 */
#include "plot/TrendHistory.h"

#include <algorithm>

qint64 TrendHistory::spanMs(Span span)
{
    switch (span) {
    case TenMinutes:
        return 10 * 60 * 1000;
    case OneHour:
        return 60 * 60 * 1000;
    case EightHours:
        return 8 * 60 * 60 * 1000;
    case All:
    case SpanCount:
        break;
    }
    return 0;
}

TrendHistory::TrendHistory()
{
    // The width is rounded up so that all buckets but one still cover the span: 5 buckets over 10
    // ms would give (10 + 3) / 4 = 3 ms, and four of them 12 ms.
    for (int s = 0; s < SpanCount; ++s) {
        Tier &tier = m_tiers[std::size_t(s)];
        tier.grows = Span(s) == All;
        // The newest bucket is still filling: the others cover the whole span.
        tier.bucketMs =
            tier.grows ? FirstAllBucketMs : (spanMs(Span(s)) + BucketCount - 2) / (BucketCount - 1);
        // Taken whole now, so that polling never grows it.
        tier.buckets.resize(BucketCount);
    }
}

// Rounds down, where plain division rounds towards zero: -1 ms in buckets of 1000 ms is number -1,
// not 0, so bucket 0 is no wider than the others.
qint64 TrendHistory::bucketNumber(qint64 msecs, qint64 bucketMs)
{
    const qint64 number = msecs / bucketMs;
    return msecs < 0 && number * bucketMs != msecs ? number - 1 : number;
}

TrendHistory::Bucket &TrendHistory::slot(Tier &tier, qint64 number)
{
    if (tier.grows)
        return tier.buckets[std::size_t(number - tier.oldest)];
    const qint64 index = number % BucketCount;
    return tier.buckets[std::size_t(index < 0 ? index + BucketCount : index)];
}

const TrendHistory::Bucket &TrendHistory::slot(const Tier &tier, qint64 number)
{
    return slot(const_cast<Tier &>(tier), number);
}

void TrendHistory::add(const RunSample &sample)
{
    // Worked out once, before the tiers, because it updates m_joinable. A series that lacks a
    // value here leaves its next value unjoined.
    std::array<bool, 4> joined{};
    for (int s = 0; s < PlotSeries::SeriesCount; ++s) {
        const bool present = PlotSeries::value(sample, PlotSeries::Series(s)).has_value();
        joined[std::size_t(s)] = present && m_joinable[std::size_t(s)];
        m_joinable[std::size_t(s)] = present;
    }
    for (Tier &tier : m_tiers)
        addTo(tier, sample, joined);
    if (m_count++ == 0)
        m_firstMs = sample.msecsSinceEpoch;
    m_latestMs = std::max(m_latestMs, sample.msecsSinceEpoch);
}

void TrendHistory::breakLines()
{
    m_joinable.fill(false);
}

void TrendHistory::addTo(Tier &tier, const RunSample &sample, const std::array<bool, 4> &joined)
{
    qint64 number = bucketNumber(sample.msecsSinceEpoch, tier.bucketMs);
    if (!tier.started) {
        tier.started = true;
        tier.oldest = tier.newest = number;
    }
    if (tier.grows) {
        // Each halving changes the bucket width, so the number has to be worked out again before
        // the next test.
        while (number - tier.oldest >= BucketCount) {
            halve(tier);
            number = bucketNumber(sample.msecsSinceEpoch, tier.bucketMs);
        }
        // A clock set back lands in the oldest bucket rather than before it.
        number = std::max(number, tier.oldest);
        tier.newest = std::max(tier.newest, number);
    } else if (number > tier.newest) {
        // Buckets passed over are emptied: they held samples a whole ring ago.
        for (qint64 n = std::max(tier.newest + 1, number - BucketCount + 1); n <= number; ++n)
            slot(tier, n) = Bucket{};
        tier.newest = number;
    } else if (number <= tier.newest - BucketCount) {
        // Its slot now belongs to a newer bucket of the ring.
        return;
    }

    Bucket one;
    one.firstMs = one.lastMs = sample.msecsSinceEpoch;
    one.samples = 1;
    for (int s = 0; s < PlotSeries::SeriesCount; ++s) {
        if (const std::optional<double> value = PlotSeries::value(sample, PlotSeries::Series(s))) {
            SeriesBucket &series = one.series[std::size_t(s)];
            series.first = series.last = series.low = series.high = float(*value);
            series.count = 1;
            series.joinedBefore = joined[std::size_t(s)];
        }
    }
    merge(slot(tier, number), one);
}

// `later` must follow `into` in order of arrival, as the first value stays and the last is
// replaced. A gap between the two marks the series broken inside the bucket; joinedBefore keeps
// telling whether its first value continues an earlier one.
void TrendHistory::merge(Bucket &into, const Bucket &later)
{
    if (later.samples == 0)
        return;
    if (into.samples == 0) {
        into = later;
        return;
    }
    into.lastMs = later.lastMs;
    into.samples += later.samples;
    for (std::size_t s = 0; s < into.series.size(); ++s) {
        SeriesBucket &a = into.series[s];
        const SeriesBucket &b = later.series[s];
        if (b.count == 0)
            continue;
        if (a.count == 0) {
            a = b;
            continue;
        }
        a.broken = a.broken || b.broken || !b.joinedBefore;
        a.last = b.last;
        a.low = std::min(a.low, b.low);
        a.high = std::max(a.high, b.high);
        a.count += b.count;
    }
}

// Works in place, since a pair's target never lies beyond the bucket being read: with oldest 3,
// buckets 3 to 6 go to indexes 0, 1, 1 and 2. Bucket 4 is its own target, so each is copied out
// and emptied before it is merged. The tier's oldest changes only after the loop because slot()
// counts from it.
void TrendHistory::halve(Tier &tier)
{
    const qint64 oldest = bucketNumber(tier.oldest, 2);
    for (qint64 n = tier.oldest; n <= tier.newest; ++n) {
        const Bucket taken = slot(tier, n);
        slot(tier, n) = Bucket{};
        merge(tier.buckets[std::size_t(bucketNumber(n, 2) - oldest)], taken);
    }
    tier.bucketMs *= 2;
    tier.oldest = oldest;
    tier.newest = bucketNumber(tier.newest, 2);
}

qint64 TrendHistory::shownFromMs(Span span) const
{
    // A run shorter than the span fills the width rather than sitting at its right edge.
    if (span == All)
        return m_firstMs;
    return std::max(m_firstMs, m_latestMs - spanMs(span));
}

int TrendHistory::bucketsHeld(Span span) const
{
    const Tier &tier = m_tiers[span];
    if (!tier.started)
        return 0;
    return int(std::min<qint64>(tier.newest - tier.oldest + 1, BucketCount));
}

// Index 0 is the oldest bucket held and bucketsHeld() - 1 the newest, and `index` must stay within
// them: with newest 12 and 5 held, they are numbers 8 to 12.
const TrendHistory::Bucket &TrendHistory::bucket(Span span, int index) const
{
    const Tier &tier = m_tiers[span];
    return slot(tier, tier.newest - bucketsHeld(span) + 1 + index);
}
