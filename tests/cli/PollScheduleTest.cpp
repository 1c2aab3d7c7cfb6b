/*
 * Checks the arithmetic that decides when polls start, the parsing of duration texts and the
 * lateness statistics. The schedule is driven by made-up times handed to takeNext, so no test
 * sleeps or reads a clock: each call gives the moment the last poll ended and gets back the next
 * planned start. Slots that had passed by then are added to skipped().
 */
#include "logging/PollSchedule.h"
#include "logging/DurationText.h"
#include "logging/ScheduleStats.h"

#include <QTest>

using namespace std::chrono_literals;
using Clock = PollSchedule::Clock;

class PollScheduleTest : public QObject
{
    Q_OBJECT
private slots:
    void pollsThatKeepTimeStartOnTheSchedule();
    void noDriftOverAThreeDayRun();
    void overrunSkipsTheSlotsPassed_data();
    void overrunSkipsTheSlotsPassed();
    void earlyCallWaitsForItsSlot();
    void durations_data();
    void durations();
    void latenessPercentiles();
};

namespace {
// Far enough from the clock's zero that times before the start, such as Start - 5s, stay ordinary
// positive values.
const Clock::time_point Start = Clock::time_point(1000h);
}

void PollScheduleTest::pollsThatKeepTimeStartOnTheSchedule()
{
    PollSchedule schedule(Start, 1s);
    QCOMPARE(schedule.takeNext(Start), Start);
    // Each poll ends within its interval; the next starts one interval after the last start,
    // not one interval after the poll ended.
    QCOMPARE(schedule.takeNext(Start + 70ms), Start + 1s);
    // The poll started at 1 s and ended at 1.999 s, 1 ms before its next slot, which still counts
    // as in time.
    QCOMPARE(schedule.takeNext(Start + 1s + 999ms), Start + 2s);
    QCOMPARE(schedule.skipped(), 0);
}

void PollScheduleTest::noDriftOverAThreeDayRun()
{
    PollSchedule schedule(Start, 1s);
    Clock::time_point planned;
    // Every poll ends 73 ms after its start, and the timer that starts it is 3 ms late.
    Clock::time_point now = Start;
    // The first call returns Start itself, so the last of the 259200 calls returns Start + 259199
    // s. Had each start been counted from the end of the poll before, 76 ms a poll would have
    // added up to almost five and a half hours.
    for (int i = 0; i < 3 * 86400; ++i) {
        planned = schedule.takeNext(now);
        now = planned + 3ms + 73ms;
    }
    QCOMPARE(planned, Start + std::chrono::seconds(3 * 86400 - 1));
    QCOMPARE(schedule.skipped(), 0);
}

void PollScheduleTest::overrunSkipsTheSlotsPassed_data()
{
    QTest::addColumn<int>("endMs");
    QTest::addColumn<int>("nextMs");
    QTest::addColumn<int>("skipped");
    QTest::newRow("just before the next slot") << 999 << 1000 << 0;
    QTest::newRow("exactly on the next slot") << 1000 << 1000 << 0;
    QTest::newRow("just after it") << 1001 << 2000 << 1;
    // The slots at 1000, 2000 and 3000 ms have passed by 3500, which makes three skipped and 4000
    // the next.
    QTest::newRow("three slots late") << 3500 << 4000 << 3;
    // A slot that falls exactly on the end of the poll is still used, so just 1000 and 2000 are
    // lost.
    QTest::newRow("exactly on a later slot") << 3000 << 3000 << 2;
}

void PollScheduleTest::overrunSkipsTheSlotsPassed()
{
    QFETCH(int, endMs);
    QFETCH(int, nextMs);
    QFETCH(int, skipped);
    PollSchedule schedule(Start, 1s);
    // Uses up the slot at Start, so that the slot at 1 s is the next one due.
    schedule.takeNext(Start);
    QCOMPARE(schedule.takeNext(Start + std::chrono::milliseconds(endMs)),
             Start + std::chrono::milliseconds(nextMs));
    QCOMPARE(schedule.skipped(), skipped);
    // The slots after that are the schedule's again.
    QCOMPARE(schedule.takeNext(Start + std::chrono::milliseconds(nextMs) + 10ms),
             Start + std::chrono::milliseconds(nextMs) + 1s);
}

void PollScheduleTest::earlyCallWaitsForItsSlot()
{
    PollSchedule schedule(Start, 250ms);
    QCOMPARE(schedule.takeNext(Start - 5s), Start);
    // Each call takes a slot even when it comes early: the first slot is gone, so this one gets
    // the second rather than Start again.
    QCOMPARE(schedule.takeNext(Start - 1s), Start + 250ms);
    QCOMPARE(schedule.skipped(), 0);
}

void PollScheduleTest::durations_data()
{
    QTest::addColumn<QString>("text");
    // A negative value marks a text that parseDuration must refuse.
    QTest::addColumn<qint64>("ms");
    QTest::newRow("ms") << "250ms" << qint64(250);
    QTest::newRow("s") << "1s" << qint64(1000);
    // "500" might mean milliseconds as well as seconds.
    QTest::newRow("bare number") << "5" << qint64(-1);
    QTest::newRow("m") << "10m" << qint64(600000);
    QTest::newRow("h") << "72h" << qint64(259200000);
    QTest::newRow("d") << "3d" << qint64(259200000);
    QTest::newRow("w") << "2w" << qint64(1209600000);
    QTest::newRow("spaces") << " 2s " << qint64(2000);
    // Zero is refused like a negative number.
    QTest::newRow("zero") << "0s" << qint64(-1);
    QTest::newRow("negative") << "-1s" << qint64(-1);
    QTest::newRow("plus") << "+1s" << qint64(-1);
    QTest::newRow("fraction") << "1.5s" << qint64(-1);
    QTest::newRow("unit only") << "s" << qint64(-1);
    QTest::newRow("unknown unit") << "3y" << qint64(-1);
    QTest::newRow("over a year") << "400d" << qint64(-1);
    // Twenty nines do not fit 64 bits, so this must fail in the conversion and not wrap round to a
    // small duration.
    QTest::newRow("huge") << "99999999999999999999h" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
}

void PollScheduleTest::durations()
{
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    const std::optional<std::chrono::milliseconds> duration = parseDuration(text);
    if (ms < 0) {
        QVERIFY(!duration);
        return;
    }
    QVERIFY(duration);
    QCOMPARE(duration->count(), ms);
}

void PollScheduleTest::latenessPercentiles()
{
    ScheduleStats stats;
    // With nothing added yet the answer is 0.
    QCOMPARE(stats.percentileMs(0.99), 0.0);
    // 990 polls 0.05 ms late, 9 at 3.2 ms, one at 2 s (counted in the last step).
    for (int i = 0; i < 990; ++i)
        stats.add(50us);
    for (int i = 0; i < 9; ++i)
        stats.add(3200us);
    stats.add(2s);
    QCOMPARE(stats.count(), 1000);
    QCOMPARE(stats.percentileMs(0.5), 0.1);
    // 990 of the 1000 polls lie in the lowest step, which is just enough for 0.99; the 0.999 below
    // needs the nine later ones too. The results are upper edges of steps of 0.1 ms, so 3.2 ms
    // reads as 3.3.
    QCOMPARE(stats.percentileMs(0.99), 0.1);
    QCOMPARE(stats.percentileMs(0.999), 3.3);
    QCOMPARE(stats.percentileMs(1.0), 1000.0);
    QCOMPARE(stats.maxMs(), 2000.0);
    // Never above the latest.
    ScheduleStats few;
    few.add(120us);
    // The step's upper edge would be 0.2 ms, but the result is held down to the largest lateness
    // seen.
    QCOMPARE(few.percentileMs(0.99), 0.12);
    // A timer that fired early counts as on time.
    stats.add(-1ms);
    QCOMPARE(stats.count(), 1001);
}

QTEST_GUILESS_MAIN(PollScheduleTest)
#include "PollScheduleTest.moc"
