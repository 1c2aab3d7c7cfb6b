/*
 * Checks that a plot request survives the trip through a command line and that malformed command
 * lines give no request. The round trip turns a filled request into arguments and parses them
 * back. The table test hands fromArguments literal lists and compares the optional it returns with
 * the row's expected values. The tests share no state.
 */
#include "logging/PlotRequest.h"

#include <QTest>

class PlotRequestTest : public QObject
{
    Q_OBJECT
private slots:
    void theHelperReadsWhatTheProgramWrites();
    void helperCommandLines_data();
    void helperCommandLines();
};

void PlotRequestTest::theHelperReadsWhatTheProgramWrites()
{
    // The space in the log name and the upper-case suffix are the delicate parts: the name has to
    // stay one argument, and SVG has to be taken like svg.
    const PlotRequest request{QStringLiteral("/data/run 1.csv"), QStringLiteral("run.SVG"), 12,
                              QSize(1600, 800)};
    const std::optional<PlotRequest> read = PlotRequest::fromArguments(request.arguments());
    QVERIFY(read);
    QCOMPARE(read->log, request.log);
    QCOMPARE(read->output, request.output);
    QCOMPARE(read->station, 12);
    QCOMPARE(read->size, QSize(1600, 800));
}

void PlotRequestTest::helperCommandLines_data()
{
    // Refused rows carry station 0 and an empty size as fillers; helperCommandLines returns before
    // it would compare them.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("station");
    QTest::addColumn<QSize>("size");
    // Arguments left out fall back to station 0 and 1200 by 600 pixels.
    QTest::newRow("log and picture")
        << QStringList{"run.csv", "run.png"} << true << 0 << QSize(1200, 600);
    QTest::newRow("and station") << QStringList{"run.csv", "run.png", "7"} << true << 7
                                 << QSize(1200, 600);
    QTest::newRow("smallest") << QStringList{"run.csv", "run.png", "0", "300", "200"} << true << 0
                              << QSize(300, 200);
    QTest::newRow("largest") << QStringList{"run.csv", "run.svg", "999", "8000", "8000"} << true
                             << 999 << QSize(8000, 8000);
    QTest::newRow("nothing") << QStringList{} << false << 0 << QSize();
    QTest::newRow("log only") << QStringList{"run.csv"} << false << 0 << QSize();
    QTest::newRow("width without height")
        << QStringList{"run.csv", "run.png", "1", "800"} << false << 0 << QSize();
    QTest::newRow("jpeg") << QStringList{"run.csv", "run.jpg"} << false << 0 << QSize();
    // The whole name is png with no dot before it, so a check of the last letters alone would take
    // it.
    QTest::newRow("no suffix") << QStringList{"run.csv", "png"} << false << 0 << QSize();
    QTest::newRow("station 1000") << QStringList{"run.csv", "run.png", "1000"} << false << 0
                                  << QSize();
    QTest::newRow("station not a number")
        << QStringList{"run.csv", "run.png", "one"} << false << 0 << QSize();
    // 299 is one below the accepted 300 while the height is in range, so the width alone must
    // cause the refusal.
    QTest::newRow("too narrow") << QStringList{"run.csv", "run.png", "1", "299", "600"} << false
                                << 0 << QSize();
    QTest::newRow("too tall") << QStringList{"run.csv", "run.png", "1", "800", "8001"} << false << 0
                              << QSize();
    QTest::newRow("empty log name") << QStringList{"", "run.png"} << false << 0 << QSize();
}

void PlotRequestTest::helperCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, taken);
    QFETCH(int, station);
    QFETCH(QSize, size);
    const std::optional<PlotRequest> request = PlotRequest::fromArguments(arguments);
    QCOMPARE(request.has_value(), taken);
    if (!request)
        return;
    // A taken row has at least two arguments, so the index is valid.
    QCOMPARE(request->log, arguments[0]);
    QCOMPARE(request->station, station);
    QCOMPARE(request->size, size);
}

QTEST_GUILESS_MAIN(PlotRequestTest)
#include "PlotRequestTest.moc"
