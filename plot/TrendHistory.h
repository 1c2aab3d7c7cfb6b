#pragma once

#include "logging/RunRecord.h"
#include "plot/PlotSeries.h"

#include <QtGlobal>

#include <array>
#include <vector>

// The readings of a live trend, kept for each span it can show in a fixed number of time
// buckets, so that its memory stays the same over days of polling: each bucket keeps, for each
// series, the first, lowest, highest and last value of the samples in it, which draw the same
// line as all of them at a bucket to a pixel column or less. The shorter spans keep their
// latest buckets and let older ones go; the whole run doubles its buckets' length whenever it
// fills them, joining them in pairs.
//
// A sample without a value of a series (no reply, the port lost, a sensor without reading) is
// a gap in that series: the next value joins nothing before it.
class TrendHistory
{
public:
    enum Span { TenMinutes, OneHour, EightHours, All, SpanCount };
    static constexpr int BucketCount = 1024;
    // The first bucket length of the whole run; doubled as the run grows.
    static constexpr qint64 FirstAllBucketMs = 50;

    // The time a span shows back from the latest sample; 0 for the whole run.
    static qint64 spanMs(Span span);

    struct SeriesBucket
    {
        float first = 0;
        float last = 0;
        float low = 0;
        float high = 0;
        quint32 count = 0;
        // The first value is joined to the series' value before it, in this bucket or before.
        bool joinedBefore = false;
        // A gap lies between two of the bucket's values.
        bool broken = false;
    };
    struct Bucket
    {
        qint64 firstMs = 0;
        qint64 lastMs = 0;
        quint32 samples = 0;
        std::array<SeriesBucket, PlotSeries::SeriesCount> series;
    };

    TrendHistory();

    // Samples come in time order.
    void add(const RunSample &sample);
    // After a pause: the next values join nothing before them.
    void breakLines();

    bool isEmpty() const { return m_count == 0; }
    qint64 sampleCount() const { return m_count; }
    qint64 latestMs() const { return m_latestMs; }
    // The time a span shows: from its start, or the first sample when that is later, to the
    // latest sample.
    qint64 shownFromMs(Span span) const;

    // The span's buckets, oldest first; those without samples have `samples` 0.
    int bucketsHeld(Span span) const;
    const Bucket &bucket(Span span, int index) const;

private:
    struct Tier
    {
        qint64 bucketMs = 0;
        bool grows = false;
        std::vector<Bucket> buckets;
        // Bucket numbers count bucket lengths from the epoch. A fixed tier keeps a ring up to
        // its newest; a growing one holds from its oldest on.
        qint64 newest = 0;
        qint64 oldest = 0;
        bool started = false;
    };

    static qint64 bucketNumber(qint64 msecs, qint64 bucketMs);
    static void merge(Bucket &into, const Bucket &later);
    void addTo(Tier &tier, const RunSample &sample, const std::array<bool, 4> &joined);
    static void halve(Tier &tier);
    static Bucket &slot(Tier &tier, qint64 number);
    static const Bucket &slot(const Tier &tier, qint64 number);

    std::array<Tier, SpanCount> m_tiers;
    std::array<bool, PlotSeries::SeriesCount> m_joinable{};
    qint64 m_count = 0;
    qint64 m_firstMs = 0;
    qint64 m_latestMs = 0;
};
