/*
 * Checks that a present-values log is read into the right samples and that the picture drawn from
 * them shows those samples. A log is built in memory, read back through readRunRecord and drawn by
 * RunPlot; the tests then look for series colours at the pixels that the plot's own xAt and yAt
 * name, or for polylines in the SVG text. Gaps are checked the other way round, by the absence of
 * the colours. Other tests cover tick steps, damaged rows and refused files.
 */
#include "plot/RunPlot.h"
#include "RcvReplies.h"
#include "logging/LogRow.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

class RunPlotTest : public QObject
{
    Q_OBJECT
private slots:
    void knownRunIsDrawnWhereItsDataSays();
    void svgHoldsTheSameCurves();
    void longRunKeepsItsHighsAndLows();
    void timeTicksFitTheRun_data();
    void timeTicksFitTheRun();
    void readsOneStationAndPassesOverCutRows();
    void loggedReplyReadsBackToItsValues();
    void fileThatIsNoLogIsRefused();
    void onlyPngAndSvg();
};

namespace {
// Fixed and in UTC, so that the title expected below does not depend on the machine's time zone.
const QDateTime Start = QDateTime(QDate(2026, 12, 25), QTime(8, 0), Qt::UTC);
constexpr int IntervalSeconds = 10;

// One hour at 10 s: the port is lost from minute 20 to 25 (rows with empty values), the logger
// does not run from minute 40 to 45 (no rows), station 2 answers in between with other values.
QByteArray knownRun()
{
    // The header has to come first: the reader refuses a file whose first line is something else.
    QByteArray csv = logCsvHeader().toUtf8() + '\n';
    const auto cell = [](double v, int decimals) {
        return QString::number(v, 'f', decimals);
    };
    for (int s = 0; s <= 3600; s += IntervalSeconds) {
        const QDateTime time = Start.addSecs(s);
        // Leaves out both stations from 2400 to 2690 s, so the last row before the pause is at
        // 2390 and the first after it at 2700.
        if (s >= 2400 && s < 2700)
            continue;
        // Begins as a failed row and is filled in just when the port is there, so the rows from
        // 1200 to 1490 s keep their time but have no values.
        LogRow row = failedRow(time, 1, LogStatus::PortLost);
        if (s < 1200 || s >= 1500) {
            row.status = LogStatus::Ok;
            // T.PV climbs from 16 to 28 and stays below its set value of 30. H.PV climbs from 35
            // to 65 and would meet its set value of 55 at minute 40, just where the pause begins.
            const double minutes = s / 60.0;
            row.cells[0] = cell(30, 2);                 // T.SV
            row.cells[1] = cell(16 + minutes * 0.2, 2); // T.PV
            row.cells[3] = cell(55, 1);                 // H.SV
            row.cells[4] = cell(35 + minutes * 0.5, 1); // H.PV
        }
        csv += logCsvLine(row).toUtf8() + '\n';
        // 40 ms after station 1's row, with a temperature far outside station 1's range, so that a
        // mix-up of stations would show in the samples and on the axis. The humidity cells stay
        // empty.
        LogRow other = failedRow(time.addMSecs(40), 2, LogStatus::Ok);
        other.cells[0] = other.cells[1] = cell(-40, 2);
        csv += logCsvLine(other).toUtf8() + '\n';
    }
    return csv;
}

RunRecord readKnownRun(int station = 1)
{
    QByteArray csv = knownRun();
    // The buffer reads from csv without a copy, so csv has to outlive it.
    QBuffer buffer(&csv);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    // Failure ends the program through qFatal, because QVERIFY returns without a value and cannot
    // be used in a function that returns one.
    const std::optional<RunRecord> record = readRunRecord(buffer, station, &error);
    if (!record)
        qFatal("%s", qPrintable(error));
    return *record;
}

// Adds up the differences of the three channels and allows 60 in all, for example 20 in each, so
// that a pixel blended with its surroundings by antialiasing still counts.
bool near(QRgb pixel, const QColor &colour)
{
    return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
               std::abs(qBlue(pixel) - colour.blue()) <=
           60;
}

// Whether a pixel of the colour lies within `reach` pixels of the point.
bool colourNear(const QImage &image, QPointF point, const QColor &colour, int reach = 2)
{
    // With a reach of 2 this looks at a square of 5 by 5 pixels. It makes up for rounding to whole
    // pixels and for the width of the line.
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p(int(std::lround(point.x())) + dx, int(std::lround(point.y())) + dy);
            // The bounds are tested first because the square can stick out of the image, where
            // there is no pixel to read.
            if (image.rect().contains(p) && near(image.pixel(p), colour))
                return true;
        }
    }
    return false;
}

// Scans one column of the plot area from top to bottom for any of the series colours. The rows
// right at the upper and lower edge are left out; x has to lie inside the image, as it is not
// checked here.
bool anySeriesColourInColumn(const QImage &image, const RunPlot &plot, int x)
{
    const QRectF area = plot.plotArea();
    for (int y = int(area.top()) + 2; y < int(area.bottom()) - 1; ++y) {
        for (int s = 0; s < RunPlot::SeriesCount; ++s) {
            if (near(image.pixel(x, y), RunPlot::colour(RunPlot::Series(s))))
                return true;
        }
    }
    return false;
}

} // namespace

void RunPlotTest::knownRunIsDrawnWhereItsDataSays()
{
    const RunRecord record = readKnownRun();
    QCOMPARE(record.station, 1);
    const RunPlot plot(record, QSize(1200, 600));
    QTemporaryDir dir;
    const QString path = dir.filePath("run.png");
    QString error;
    QVERIFY2(plot.write(path, &error), qPrintable(error));
    // Loaded from the file again, so what is checked is the written PNG and not a picture in
    // memory.
    const QImage image(path);
    QCOMPARE(image.size(), QSize(1200, 600));
    QCOMPARE(
        plot.title(),
        QStringLiteral("Station 1: 2026-12-25 08:00:00 to 2026-12-25 09:00:00 UTC (1 h 0 min)"));
    // The temporary directory goes away with the test, so a copy is the way to look at the
    // picture. QFile::copy does not overwrite, so an older copy stays as it is.
    if (qEnvironmentVariableIsSet("VQ742_KEEP_PLOT"))
        QFile::copy(path, qEnvironmentVariable("VQ742_KEEP_PLOT"));

    // Each series is drawn in its colour at the samples that have it, where no other series
    // crosses it.
    for (int s = 0; s < RunPlot::SeriesCount; ++s) {
        const auto series = RunPlot::Series(s);
        // Counts the samples really looked at. Without it a series whose samples were all missing
        // or crossed would pass unseen. 301 of the rows have values, and more than 100 of them
        // must be checked for each series.
        int checked = 0;
        for (const RunSample &sample : record.samples) {
            const std::optional<double> value = RunPlot::value(sample, series);
            if (!value)
                continue;
            const QPointF point(plot.xAt(sample.msecsSinceEpoch), plot.yAt(series, *value));
            bool crossed = false;
            for (int o = 0; o < RunPlot::SeriesCount; ++o) {
                const std::optional<double> other = RunPlot::value(sample, RunPlot::Series(o));
                // Another curve less than 8 pixels above or below may have been painted over this
                // one, so such a sample proves nothing and is passed over.
                if (o != s && other &&
                    std::abs(plot.yAt(RunPlot::Series(o), *other) - point.y()) < 8)
                    crossed = true;
            }
            if (crossed)
                continue;
            QVERIFY2(colourNear(image, point, RunPlot::colour(series)),
                     qPrintable(QStringLiteral("%1 at %2, %3")
                                    .arg(RunPlot::seriesName(series))
                                    .arg(point.x())
                                    .arg(point.y())));
            ++checked;
        }
        QVERIFY2(checked > 100, qPrintable(RunPlot::seriesName(series)));
    }

    // Nothing is drawn across either gap: the rows without values, and the pause in the rows.
    for (const auto &[from, to] : {std::pair{1190, 1500}, std::pair{2390, 2700}}) {
        // The bounds are the last sample before the gap and the first after it. Three pixels on
        // each side leave room for the width of the line ends.
        const int left = int(std::ceil(plot.xAt(Start.addSecs(from).toMSecsSinceEpoch()))) + 3;
        const int right = int(std::floor(plot.xAt(Start.addSecs(to).toMSecsSinceEpoch()))) - 3;
        // Makes sure there are columns to check; with an empty range the loop below would pass
        // without looking at anything.
        QVERIFY(right - left > 20);
        for (int x = left; x <= right; ++x)
            QVERIFY2(!anySeriesColourInColumn(image, plot, x), qPrintable(QString::number(x)));
    }
    // Station 2's rows in the same file are not in station 1's picture.
    const double low = plot.yAt(RunPlot::TempPv, -40);
    // Pixel rows grow downwards, so a greater y means that -40 lies below the axis: the scale was
    // fitted without station 2's values.
    QVERIFY(low > plot.plotArea().bottom());

    // The legend shows the four colours above the plot.
    for (int s = 0; s < RunPlot::SeriesCount; ++s) {
        bool found = false;
        for (int x = 0; x < image.width() && !found; ++x) {
            // One matching pixel above the plot area is enough, and both loops stop there.
            for (int y = 30; y < int(plot.plotArea().top()) && !found; ++y)
                found = near(image.pixel(x, y), RunPlot::colour(RunPlot::Series(s)));
        }
        QVERIFY2(found, qPrintable(RunPlot::seriesName(RunPlot::Series(s))));
    }
}

// Reads the picture as text instead of rendering it. The colour of a curve stands in the group
// element around it, so the loop remembers the last group's stroke and counts each long polyline
// under it.
void RunPlotTest::svgHoldsTheSameCurves()
{
    const RunRecord record = readKnownRun();
    const RunPlot plot(record, QSize(900, 450));
    QTemporaryDir dir;
    const QString path = dir.filePath("run.svg");
    QString error;
    QVERIFY2(plot.write(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    QVERIFY(svg.contains("<svg"));
    if (qEnvironmentVariableIsSet("VQ742_KEEP_PLOT"))
        QFile::copy(path, qEnvironmentVariable("VQ742_KEEP_PLOT") + ".svg");
    // The closing quote is left out so that a unit after the number does not matter.
    QVERIFY(svg.contains("width=\"900"));
    QVERIFY(svg.contains(plot.title().toUtf8()));
    // Each curve, drawn in its colour, in three stretches: before the lost port, between it
    // and the pause, after it. Its points are the samples' (the axes and the legend are lines
    // of two points).
    QHash<QByteArray, int> stretches;
    QByteArray stroke;
    // Cutting at each opening bracket leaves pieces that begin with the name of their element.
    for (const QByteArray &element : svg.split('<')) {
        if (element.startsWith("g ")) {
            // The text searched for is 8 characters long, and the colour after it is 7, a hash
            // sign and six hex digits. A group without a stroke clears the remembered one.
            const qsizetype at = element.indexOf("stroke=\"");
            stroke = at < 0 ? QByteArray() : element.mid(at + 8, 7);
        } else if (element.startsWith("polyline") && element.count(',') > 10) {
            // The first use of a colour starts from zero. A point has one comma, so more than 10
            // of them rules out the lines of two points.
            ++stretches[stroke];
        }
    }
    for (int s = 0; s < RunPlot::SeriesCount; ++s) {
        const QByteArray colour = RunPlot::colour(RunPlot::Series(s)).name().toLatin1();
        QCOMPARE(stretches.value(colour), 3);
    }
    // Four keys in all means that no long line was drawn in a colour other than those of the
    // series.
    QCOMPARE(stretches.size(), 4);
}

void RunPlotTest::longRunKeepsItsHighsAndLows()
{
    // Three days at 1 s with T.PV jumping between 20 and 30 every 7 s: many samples to a
    // pixel column, each of which must still reach both levels.
    RunRecord record{1, {}};
    for (qint64 s = 0; s < 3 * 86400; ++s) {
        // Whole-number division gives 20 for seconds 0 to 6, 30 for 7 to 13, then 20 again. The
        // 259200 samples share fewer than 1200 columns, over 216 to a column, so each column spans
        // many full cycles of 14 s.
        const double level = (s / 7) % 2 ? 30.0 : 20.0;
        record.samples.push_back({Start.addSecs(s).toMSecsSinceEpoch(), std::nullopt, level,
                                  std::nullopt, std::nullopt});
    }
    const RunPlot plot(record, QSize(1200, 600));
    QImage image(1200, 600, QImage::Format_RGB32);
    {
        // The painter has a block of its own so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        plot.paint(painter);
    }
    const QColor ink = RunPlot::colour(RunPlot::TempPv);
    for (int x = int(plot.plotArea().left()) + 2; x < int(plot.plotArea().right()) - 2; x += 7) {
        QVERIFY2(colourNear(image, QPointF(x, plot.yAt(RunPlot::TempPv, 20)), ink, 1),
                 qPrintable(QString::number(x)));
        QVERIFY2(colourNear(image, QPointF(x, plot.yAt(RunPlot::TempPv, 30)), ink, 1),
                 qPrintable(QString::number(x)));
    }
    // Twelve hours, which divides the three days into six steps.
    QCOMPARE(plot.timeStepMs(), 43200000);
}

void RunPlotTest::timeTicksFitTheRun_data()
{
    QTest::addColumn<qint64>("spanSeconds");
    QTest::addColumn<qint64>("stepSeconds");
    // The expected steps divide each span into between 5 and 9 parts: 90 s by 10 s gives 9, a day
    // by 3 h gives 8, three weeks by 4 days gives a little over 5.
    QTest::newRow("90 s") << qint64(90) << qint64(10);
    QTest::newRow("5 min") << qint64(300) << qint64(60);
    QTest::newRow("1 h") << qint64(3600) << qint64(600);
    QTest::newRow("1 d") << qint64(86400) << qint64(10800);
    QTest::newRow("3 d") << qint64(3 * 86400) << qint64(43200);
    QTest::newRow("3 weeks") << qint64(21 * 86400) << qint64(345600);
    QTest::newRow("10 weeks") << qint64(70 * 86400) << qint64(1209600);
}

void RunPlotTest::timeTicksFitTheRun()
{
    QFETCH(qint64, spanSeconds);
    QFETCH(qint64, stepSeconds);
    RunRecord record{1, {}};
    // Two samples at the ends are enough, since the span between the first and the last is what
    // sets the step.
    record.samples.push_back({Start.toMSecsSinceEpoch(), 25.0, 25.0, 50.0, 50.0});
    record.samples.push_back(
        {Start.addSecs(spanSeconds).toMSecsSinceEpoch(), 25.0, 25.0, 50.0, 50.0});
    const RunPlot plot(record, QSize(1200, 600));
    QCOMPARE(plot.timeStepMs(), stepSeconds * 1000);
}

void RunPlotTest::readsOneStationAndPassesOverCutRows()
{
    QByteArray csv = knownRun();
    // A row cut short by a power cut, ended by the next run's first write, and rows edited by
    // hand into something that is no reading.
    csv.insert(csv.indexOf('\n') + 1, "2026-12-25T07:59:59.000Z,1,30.0\n");
    // Filled up with empty cells and a closing ok to the width of a full row, so that the values
    // nan and inf are the reason to refuse it and not its length.
    const QByteArray edited =
        "2026-12-25T07:59:58.000Z,2,nan,inf,0,50.0,38.0" + QByteArray(24, ',') + "ok\n";
    csv.insert(csv.indexOf('\n') + 1, edited);
    csv.insert(csv.indexOf('\n') + 1,
               "yesterday,2,30.00,21.00,0,50.0,38.0" + QByteArray(24, ',') + "ok\n");
    QBuffer buffer(&csv);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    const std::optional<RunRecord> record = readRunRecord(buffer, 2, &error);
    QVERIFY2(record, qPrintable(error));
    QCOMPARE(record->station, 2);
    QCOMPARE(record->samples.front().tempPv, -40.0);
    QVERIFY(!record->samples.front().humiPv);
    // The cut row names station 1 but is counted while station 2 is read. Sound rows of the other
    // station are not counted.
    QCOMPARE(record->skippedLines, 3);
    QCOMPARE(record->firstSkippedLine, 2);
    // The first read has used up the buffer; without going back, the second would fail for want of
    // a header and not for want of the station.
    buffer.seek(0);
    QVERIFY(!readRunRecord(buffer, 9, &error));
    QCOMPARE(error, QStringLiteral("no rows for station 9"));
}

// A row as the log writes it from a controller's reply reads back to the values the
// controller sent, each in its own place: no column of the log is taken for another.
void RunPlotTest::loggedReplyReadsBackToItsValues()
{
    // The raw temperatures are hundredths of a degree with 100 degrees added: 13000 is 130.00 -
    // 100 = 30.0 and 12150 is 21.5. The humidities are tenths, so 382 is 38.2. All four differ, so
    // two swapped columns cannot go unnoticed.
    const QByteArray reply =
        rcvReply(3, 59, {{"T.SV", 13000}, {"T.PV", 12150}, {"H.SV", 550}, {"H.PV", 382}});
    const LogRow row = presentValuesRow(Start, 3, reply, 59);
    QCOMPARE(row.status, LogStatus::Ok);
    QByteArray csv = logCsvHeader().toUtf8() + '\n' + logCsvLine(row).toUtf8() + '\n';
    QBuffer buffer(&csv);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    const std::optional<RunRecord> record = readRunRecord(buffer, 3, &error);
    QVERIFY2(record, qPrintable(error));
    QCOMPARE(record->samples.size(), size_t(1));
    const RunSample &sample = record->samples.front();
    QCOMPARE(sample.msecsSinceEpoch, Start.toMSecsSinceEpoch());
    QCOMPARE(sample.tempSv, 30.0);
    QCOMPARE(sample.tempPv, 21.5);
    QCOMPARE(sample.humiSv, 55.0);
    QCOMPARE(sample.humiPv, 38.2);
}

void RunPlotTest::fileThatIsNoLogIsRefused()
{
    // A well-formed table with another header, so the refusal has to come from the column names.
    QByteArray csv = "kind,pattern,segment,register,raw\nrrp,0,0,1,1\n";
    QBuffer buffer(&csv);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    QVERIFY(!readRunRecord(buffer, 0, &error));
    QCOMPARE(error, QStringLiteral("line 1: not the header of a present-values log"));
}

void RunPlotTest::onlyPngAndSvg()
{
    const RunRecord record = readKnownRun();
    const RunPlot plot(record, QSize(400, 300));
    QTemporaryDir dir;
    QString error;
    // The suffix decides the format, and a refused one must leave no file behind. Just the end of
    // the message is compared.
    QVERIFY(!plot.write(dir.filePath("run.jpg"), &error));
    QVERIFY(error.endsWith(QLatin1String("a plot is a .png or a .svg file")));
    QVERIFY(!QFile::exists(dir.filePath("run.jpg")));
}

// Drawing text with QPainter needs a GUI application object, which the guiless main does not
// create.
QTEST_MAIN(RunPlotTest)
#include "RunPlotTest.moc"
