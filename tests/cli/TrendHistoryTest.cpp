/*
 * Checks the bounded history behind the live trend and the picture drawn from it. Each test feeds
 * invented polls to a TrendHistory in order of time, builds a TrendPlot for one span and draws it
 * into an image. It then looks for series colours in the columns that the plot's own xAt gives.
 * The last test compares whole images, drawn with a kept backdrop and without one.
 */
#include "plot/TrendHistory.h"
#include "PlotPixels.h"
#include "plot/PlotBackdrop.h"
#include "plot/TrendPlot.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {
const qint64 Start = QDateTime(QDate(2026, 12, 25), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();

// Draws with the backdrop given, or with none at all when it is null, which serves as the
// reference picture.
QImage drawn(const TrendPlot &plot, QSize size, PlotBackdrop *backdrop = nullptr)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    plot.paint(painter, backdrop);
    return image;
}
} // namespace

// The trend's history: fixed memory over any run, the extremes and gaps of every bucket kept
// through the joining of buckets, and each span drawn from what it holds, over a kept backdrop
// as over a fresh one.
class TrendHistoryTest : public QObject
{
    Q_OBJECT
private slots:
    void longRunKeepsItsHighsAndLowsInFixedBuckets_data();
    void longRunKeepsItsHighsAndLowsInFixedBuckets();
    void gapStaysBlankThroughJoinedBuckets_data();
    void gapStaysBlankThroughJoinedBuckets();
    void resumedLinesDoNotJoinAcrossThePause();
    void runShorterThanTheSpanFillsTheWidth();
    void keptBackdropFollowsTheAxesAndTheSize_data();
    void keptBackdropFollowsTheAxesAndTheSize();
};

void TrendHistoryTest::longRunKeepsItsHighsAndLowsInFixedBuckets_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("all, 3 d") << int(TrendHistory::All) << qint64(3 * 86400);
    // The runs with a limited span last longer than the span, so the older polls have to drop out
    // of view; the whole run is shown for All.
    QTest::newRow("8 h of 1 d") << int(TrendHistory::EightHours) << qint64(86400);
    QTest::newRow("1 h of 3 h") << int(TrendHistory::OneHour) << qint64(3 * 3600);
    QTest::newRow("10 min of 1 h") << int(TrendHistory::TenMinutes) << qint64(3600);
}

void TrendHistoryTest::longRunKeepsItsHighsAndLowsInFixedBuckets()
{
    // T.PV jumps between 20 and 30 at every poll, each second: however many polls share a
    // pixel column, each column must still reach both levels.
    QFETCH(int, span);
    QFETCH(qint64, seconds);
    const auto shown = TrendHistory::Span(span);
    TrendHistory history;
    for (qint64 s = 0; s < seconds; ++s) {
        // Even seconds give 20 and odd ones 30, so any two neighbouring polls hold both extremes.
        // Averaging within a bucket would draw 25 instead, and keeping one poll of each would lose
        // a level.
        const double level = s % 2 ? 30.0 : 20.0;
        history.add({Start + s * 1000, 25.0, level, std::nullopt, std::nullopt});
    }
    QCOMPARE(history.sampleCount(), seconds);
    // The limit holds whatever the length of the run: 259200 polls in the longest row take no more
    // buckets than the shortest.
    QVERIFY(history.bucketsHeld(shown) <= TrendHistory::BucketCount);
    // What the span shows is only its own time back from the latest poll.
    const qint64 from = history.shownFromMs(shown);
    // The last poll is at seconds - 1 because the first is at 0: in the run of one hour it is at
    // 3599 s, and the span is counted back from there.
    QCOMPARE(from, shown == TrendHistory::All
                       ? Start
                       : Start + (seconds - 1) * 1000 - TrendHistory::spanMs(shown));
    const TrendPlot plot(history, shown, QSize(1200, 600), 1);
    const QImage image = drawn(plot, QSize(1200, 600));
    const QColor ink = PlotSeries::colour(PlotSeries::TempPv);
    // Starts at the first poll shown or at the edge of the area, whichever is further right, and 3
    // pixels in, clear of the edge.
    const int firstColumn = int(std::max(plot.plotArea().left(), plot.xAt(from))) + 3;
    for (int x = firstColumn; x < int(plot.plotArea().right()) - 3; x += 7) {
        QVERIFY2(
            PlotPixels::colourNear(image, QPointF(x, plot.yAt(PlotSeries::TempPv, 20)), ink, 1),
            qPrintable(QString::number(x)));
        QVERIFY2(
            PlotPixels::colourNear(image, QPointF(x, plot.yAt(PlotSeries::TempPv, 30)), ink, 1),
            qPrintable(QString::number(x)));
    }
}

void TrendHistoryTest::gapStaysBlankThroughJoinedBuckets_data()
{
    // A stretch of polls without T.PV (no reply, the port lost, the sensor's 65535) in a run
    // polled each second, drawn at 1200 pixels.
    QTest::addColumn<int>("span");
    // The gaps are a small part of what is shown. One hour in three days is under 17 pixels of the
    // 1200, so a single bucket or column joined wrongly across it would be seen.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("gapFrom");
    QTest::addColumn<qint64>("gapSeconds");
    QTest::newRow("all, 1 h in 3 d")
        << int(TrendHistory::All) << qint64(3 * 86400) << qint64(86400) << qint64(3600);
    QTest::newRow("all, 20 s in 10 min")
        << int(TrendHistory::All) << qint64(600) << qint64(300) << qint64(20);
    QTest::newRow("8 h, 10 min") << int(TrendHistory::EightHours) << qint64(36000) << qint64(20000)
                                 << qint64(600);
    // The last 10 minutes of this run begin at about 599 s, so the gap from 900 to 914 s is well
    // inside the picture.
    QTest::newRow("10 min, 15 s") << int(TrendHistory::TenMinutes) << qint64(1200) << qint64(900)
                                  << qint64(15);
}

void TrendHistoryTest::gapStaysBlankThroughJoinedBuckets()
{
    QFETCH(int, span);
    QFETCH(qint64, seconds);
    QFETCH(qint64, gapFrom);
    QFETCH(qint64, gapSeconds);
    TrendHistory history;
    for (qint64 s = 0; s < seconds; ++s) {
        // The end is not part of the gap: with 20 s from 300, the polls 300 to 319 are without
        // T.PV and 320 has it again.
        const bool inGap = s >= gapFrom && s < gapFrom + gapSeconds;
        // Climbs from 20 to just under 30 in ten minutes and starts over, so the curve is not a
        // flat line.
        const std::optional<double> tempPv =
            inGap ? std::nullopt : std::optional<double>(20.0 + double(s % 600) / 60);
        history.add({Start + s * 1000, 25.0, tempPv, 50.0, 40.0});
    }
    const TrendPlot plot(history, TrendHistory::Span(span), QSize(1200, 600), 1);
    const QImage image = drawn(plot, QSize(1200, 600));
    // The line may reach the last poll before the gap and begin at the first after it, here 299
    // and 320 s for the gap of 20 s. Two pixels more on each side allow for its width.
    const int left = int(std::ceil(plot.xAt(Start + (gapFrom - 1) * 1000))) + 2;
    const int right = int(std::floor(plot.xAt(Start + (gapFrom + gapSeconds) * 1000))) - 2;
    // A gap too narrow to show would leave the loop with nothing to check.
    QVERIFY2(right - left >= 3, qPrintable(QStringLiteral("%1 to %2").arg(left).arg(right)));
    for (int x = left; x <= right; ++x) {
        QVERIFY2(!PlotPixels::colourInColumn(image, plot.plotArea(), x, PlotSeries::TempPv),
                 qPrintable(QString::number(x)));
        // The other series go on through it.
        QVERIFY2(PlotPixels::colourInColumn(image, plot.plotArea(), x, PlotSeries::TempSv),
                 qPrintable(QString::number(x)));
    }
    // Either side of it the curve is there.
    for (const int x : {left - 6, right + 6})
        QVERIFY2(PlotPixels::colourInColumn(image, plot.plotArea(), x, PlotSeries::TempPv),
                 qPrintable(QString::number(x)));
}

void TrendHistoryTest::resumedLinesDoNotJoinAcrossThePause()
{
    TrendHistory history;
    for (qint64 s = 0; s < 20; ++s)
        history.add({Start + s * 1000, 25.0, 21.0, 50.0, 40.0});
    // No poll without values marks the pause, so this call is what tells the history to end the
    // lines at 19 s and begin new ones at 60 s.
    history.breakLines();
    for (qint64 s = 60; s < 80; ++s)
        history.add({Start + s * 1000, 25.0, 21.0, 50.0, 40.0});
    const TrendPlot plot(history, TrendHistory::All, QSize(1200, 600), 1);
    const QImage image = drawn(plot, QSize(1200, 600));
    const int left = int(std::ceil(plot.xAt(Start + 19000))) + 3;
    const int right = int(std::floor(plot.xAt(Start + 60000))) - 3;
    for (int x = left; x <= right; ++x) {
        // Unlike a single missing value, the pause interrupts all the series, so none of their
        // colours may appear.
        for (int s = 0; s < PlotSeries::SeriesCount; ++s)
            QVERIFY2(!PlotPixels::colourInColumn(image, plot.plotArea(), x, PlotSeries::Series(s)),
                     qPrintable(QString::number(x)));
    }
    // Three pixels or so past the first poll after the pause, which shows that the curves do begin
    // again.
    QVERIFY(PlotPixels::colourInColumn(image, plot.plotArea(), right + 6, PlotSeries::TempPv));
}

void TrendHistoryTest::runShorterThanTheSpanFillsTheWidth()
{
    TrendHistory history;
    for (qint64 s = 0; s < 60; ++s)
        history.add({Start + s * 1000, 25.0, 21.0, 50.0, 40.0});
    for (const auto span : {TrendHistory::TenMinutes, TrendHistory::EightHours}) {
        // Counting the whole span back from the last poll would reach to before the run, so the
        // first poll is the limit.
        QCOMPARE(history.shownFromMs(span), Start);
        const TrendPlot plot(history, span, QSize(1200, 600), 1);
        QCOMPARE(plot.xAt(Start), plot.plotArea().left());
        // The last of the 60 polls is at 59 s and lies on the right edge, with no empty room for
        // time still to come.
        QCOMPARE(plot.xAt(Start + 59000), plot.plotArea().right());
    }
}

void TrendHistoryTest::keptBackdropFollowsTheAxesAndTheSize_data()
{
    QTest::addColumn<double>("laterTemperature");
    QTest::addColumn<QSize>("laterSize");
    // The backdrop can serve again here; in the next two rows a new temperature scale or a new
    // size makes the old one wrong.
    QTest::newRow("same axes and size") << 21.5 << QSize(720, 400);
    QTest::newRow("temperature past its axis") << 48.0 << QSize(720, 400);
    QTest::newRow("wider window") << 21.5 << QSize(900, 400);
}

void TrendHistoryTest::keptBackdropFollowsTheAxesAndTheSize()
{
    // A window's redraws share one backdrop: each must be the picture drawn without one.
    QFETCH(double, laterTemperature);
    QFETCH(QSize, laterSize);
    TrendHistory history;
    PlotBackdrop backdrop;
    for (qint64 s = 0; s < 600; ++s)
        history.add({Start + s * 1000, 25.0, 20.0 + double(s % 3), 50.0, 40.0 + double(s % 5)});
    const TrendPlot first(history, TrendHistory::TenMinutes, QSize(720, 400), 1);
    // The first picture fills the backdrop, and must already match the one drawn without it.
    QCOMPARE(drawn(first, QSize(720, 400), &backdrop), drawn(first, QSize(720, 400)));
    for (qint64 s = 600; s < 660; ++s)
        history.add({Start + s * 1000, 25.0, laterTemperature, 50.0, 41.0});
    const TrendPlot later(history, TrendHistory::TenMinutes, laterSize, 1);
    // The same backdrop object is handed in again after 60 more polls, so anything left over from
    // the first picture, such as old labels or the old width, would make the images differ.
    QCOMPARE(drawn(later, laterSize, &backdrop), drawn(later, laterSize));
}

// A GUI application is needed here too, since the plots are painted.
QTEST_MAIN(TrendHistoryTest)
#include "TrendHistoryTest.moc"
