#include "Controls.h"
#include "FileLines.h"
#include "MessageRecorder.h"
#include "PlotPixels.h"
#include "SimulatorProcess.h"
#include "app/TrendWindow.h"
#include "link/ProgramFolder.h"
#include "logging/LogRow.h"
#include "logging/RunRecord.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

namespace {
constexpr int Port = 14;
using Clock = PollSchedule::Clock;

qsizetype rowsWith(const QString &path, const QByteArray &status)
{
    qsizetype count = 0;
    for (const QByteArray &line : fileLines(path))
        count += line.endsWith(',' + status) ? 1 : 0;
    return count;
}
} // namespace

// The trend window against the simulator on a pseudo-terminal, replies at once (--pace off).
class TrendEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pollsStartOnTheirSlotsAndSkipWhenLate();
    void recordsTheLogsRowsAndDrawsThemWithTheirGap();

private:
    std::unique_ptr<TrendWindow> openTrend();

    QTemporaryDir m_folder;
    std::unique_ptr<SimulatorProcess> m_sim;
};

void TrendEndToEndTest::init()
{
    QVERIFY(m_folder.isValid());
    ProgramFolder::setPath(m_folder.path());
    m_sim = std::make_unique<SimulatorProcess>(m_folder.path(), Port, QStringList{"--pace", "off"});
    QVERIFY(m_sim->start());
}

void TrendEndToEndTest::cleanup()
{
    m_sim.reset();
    ProgramFolder::setPath({});
}

std::unique_ptr<TrendWindow> TrendEndToEndTest::openTrend()
{
    LinkSettings settings;
    settings.portNumber = Port;
    settings.firmwareVersion = 2.2;
    auto window = std::make_unique<TrendWindow>(settings);
    window->show();
    pick(child<QComboBox>(*window, QStringLiteral("cmbInterval")), QStringLiteral("0.5 s"));
    return window;
}

void TrendEndToEndTest::pollsStartOnTheirSlotsAndSkipWhenLate()
{
    MessageRecorder messages;
    const std::unique_ptr<TrendWindow> window = openTrend();
    struct Poll
    {
        Clock::time_point slot;
        Clock::time_point started;
    };
    QList<Poll> polls;
    connect(window.get(), &TrendWindow::pollStarted, this, [&](Clock::time_point slot) {
        polls.append({slot, Clock::now()});
    });
    auto *status = child<QLabel>(*window, QStringLiteral("lblStatus"));
    QTRY_VERIFY_WITH_TIMEOUT(polls.size() >= 4, 10000);
    QCOMPARE(status->text(), QStringLiteral("ok"));
    // One reply does not come: its poll waits out the time-out, past the next slots.
    QVERIFY(m_sim->setFaults({QStringLiteral("once RCV noreply")}));
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("no reply"), 10000);
    const qsizetype lateOne = polls.size() - 1;
    const int skippedShown = child<QLabel>(*window, QStringLiteral("lblSkipped"))->text().toInt();
    QTRY_VERIFY_WITH_TIMEOUT(polls.size() >= lateOne + 4, 10000);
    window->close();
    QCOMPARE(status->text(), QStringLiteral("ok"));
    // The missed reply is a gap in the chart, not a message.
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'|')));

    // Every poll starts on its slot, never before it, and the slots keep to the schedule set
    // when the interval was picked: whole intervals from its first slot, however long the run.
    const auto interval = std::chrono::milliseconds(500);
    const qsizetype first = 0;
    std::int64_t skipped = 0;
    for (qsizetype i = first; i < polls.size(); ++i) {
        QVERIFY(polls[i].started >= polls[i].slot);
        const auto fromFirst = polls[i].slot - polls[first].slot;
        QCOMPARE(fromFirst % interval, Clock::duration::zero());
        if (i == first)
            continue;
        const std::int64_t step = (polls[i].slot - polls[i - 1].slot) / interval;
        QVERIFY2(step >= 1, qPrintable(QString::number(i)));
        skipped += step - 1;
        // The poll that waited out the time-out (1000 ms, two intervals) passes over the slots
        // that went by meanwhile.
        if (i == lateOne + 1)
            QVERIFY2(step >= 3, qPrintable(QString::number(step)));
    }
    QVERIFY(skipped >= 2);
    QVERIFY(skippedShown >= 2);
    QCOMPARE(child<QLabel>(*window, QStringLiteral("lblSkipped"))->text().toLongLong(), skipped);
}

void TrendEndToEndTest::recordsTheLogsRowsAndDrawsThemWithTheirGap()
{
    MessageRecorder messages;
    const std::unique_ptr<TrendWindow> window = openTrend();
    pick(child<QComboBox>(*window, QStringLiteral("cmbSpan")), QStringLiteral("All"));
    const QString path = m_folder.filePath(QStringLiteral("trend.csv"));
    QVERIFY(inModalWindow(child<QPushButton>(*window, QStringLiteral("cmdRecord")),
                          [&](QWidget &shown) {
                              auto *dialog = qobject_cast<QFileDialog *>(&shown);
                              QVERIFY(dialog);
                              dialog->selectFile(path);
                              static_cast<QDialog *>(dialog)->accept();
                          }));
    QCOMPARE(child<QLabel>(*window, QStringLiteral("lblRecording"))->text(), path);
    QTRY_VERIFY_WITH_TIMEOUT(rowsWith(path, "ok") >= 4, 10000);
    QVERIFY(m_sim->setFaults({QStringLiteral("RCV noreply")}));
    QTRY_VERIFY_WITH_TIMEOUT(rowsWith(path, "no reply") >= 2, 10000);
    QVERIFY(m_sim->clearFaults());
    const qsizetype okBefore = rowsWith(path, "ok");
    QTRY_VERIFY_WITH_TIMEOUT(rowsWith(path, "ok") >= okBefore + 4, 10000);
    child<QPushButton>(*window, QStringLiteral("cmdPause"))->click();
    // A poll out when "Pause" was pressed still ends, and is recorded.
    QTRY_COMPARE_WITH_TIMEOUT(qsizetype(window->history().sampleCount()),
                              fileLines(path).size() - 1, 5000);
    QVERIFY(messages.texts().isEmpty());

    // The rows are the log's: its header once, each row as the log writes it, the missed
    // replies with every value empty.
    const QList<QByteArray> lines = fileLines(path);
    QCOMPARE(QString::fromUtf8(lines.first()), logCsvHeader());
    const qsizetype columns = logCsvHeader().count(u',') + 1;
    int noReply = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = QString::fromUtf8(lines[i]).split(u',');
        QCOMPARE(cells.size(), columns);
        const QDateTime time = QDateTime::fromString(cells[0], Qt::ISODateWithMs);
        QVERIFY(time.isValid());
        QVERIFY(cells[0].endsWith(u'Z'));
        if (cells.last() == QLatin1String("no reply")) {
            ++noReply;
            QCOMPARE(QString::fromUtf8(lines[i]),
                     logCsvLine(failedRow(time, 1, LogStatus::NoReply)));
            continue;
        }
        QCOMPARE(cells.last(), QStringLiteral("ok"));
        QCOMPARE(cells[1], QStringLiteral("1"));
        // T.SV and H.SV: the simulator's set-points, in the log's decimals.
        QCOMPARE(cells[2], QStringLiteral("25.00"));
        QCOMPARE(cells[5], QStringLiteral("50.0"));
        QCOMPARE(QString::number(cells[3].toDouble(), 'f', 2), cells[3]);
    }
    QVERIFY(noReply >= 2);
    const QStringList last = QString::fromUtf8(lines.last()).split(u',');
    QCOMPARE(child<QLabel>(*window, QStringLiteral("lblTPV"))->text(), last[3]);
    QCOMPARE(child<QLabel>(*window, QStringLiteral("lblHPV"))->text(), last[6]);

    // The chart draws each recorded value where it is, and nothing across the missed replies.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString error;
    const std::optional<RunRecord> record = readRunRecord(file, 1, &error);
    QVERIFY2(record, qPrintable(error));
    auto *chart = window->findChild<TrendChart *>();
    const TrendPlot plot = chart->plot();
    const QImage image = chart->grab().toImage();
    qint64 gapFrom = 0;
    qint64 gapTo = 0;
    bool inGap = false;
    for (const RunSample &sample : record->samples) {
        if (!sample.tempPv) {
            inGap = true;
            continue;
        }
        if (inGap && gapTo == 0)
            gapTo = sample.msecsSinceEpoch;
        if (!inGap)
            gapFrom = sample.msecsSinceEpoch;
        const double x = plot.xAt(sample.msecsSinceEpoch);
        // The set values lie on one line each; the present values are checked where they
        // are apart from them.
        for (int s = 0; s < PlotSeries::SeriesCount; ++s) {
            const auto series = PlotSeries::Series(s);
            const double y = plot.yAt(series, *PlotSeries::value(sample, series));
            bool crossed = false;
            for (int o = s + 1; o < PlotSeries::SeriesCount; ++o) {
                const auto other = PlotSeries::Series(o);
                crossed =
                    crossed || std::abs(plot.yAt(other, *PlotSeries::value(sample, other)) - y) < 6;
            }
            if (!crossed || series == PlotSeries::TempPv)
                QVERIFY2(PlotPixels::colourNear(image, QPointF(x, y), PlotSeries::colour(series)),
                         qPrintable(PlotSeries::seriesName(series)));
        }
    }
    const int left = int(std::ceil(plot.xAt(gapFrom))) + 3;
    const int right = int(std::floor(plot.xAt(gapTo))) - 3;
    QVERIFY2(right > left, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    for (int x = left; x <= right; ++x) {
        for (int s = 0; s < PlotSeries::SeriesCount; ++s)
            QVERIFY2(!PlotPixels::colourInColumn(image, plot.plotArea(), x, PlotSeries::Series(s)),
                     qPrintable(QString::number(x)));
    }
}

QTEST_MAIN(TrendEndToEndTest)
#include "TrendEndToEndTest.moc"
