#include "app/TrendWindow.h"
#include "Controls.h"
#include "FakeSerialLink.h"
#include "FileLines.h"
#include "MessageRecorder.h"
#include "PlotPixels.h"
#include "RcvReplies.h"
#include "SmallDisk.h"
#include "logging/LogRow.h"

#include <QAccessible>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {
// A reply of the chamber at poll k: T.PV falls and H.PV climbs, apart from each other but
// where they cross, the set values stay; `sensorLost`
// gives both present values the word 65535 of a sensor without reading.
QByteArray chamberReply(int k, bool sensorLost = false)
{
    return rcvReply(1, 59,
                    {{"T.SV", 12500},
                     {"T.PV", sensorLost ? 65535 : 12400 - 20 * k},
                     {"H.SV", 500},
                     {"H.PV", sensorLost ? 65535 : 380 + 10 * k}});
}

struct TrendFixture
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    std::unique_ptr<TrendWindow> window;

    TrendFixture()
    {
        LinkSettings settings;
        settings.firmwareVersion = 2.2;
        window = std::make_unique<TrendWindow>(settings);
        window->show();
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the trend window is not active");
    }
    FakeSerialLink &port() const { return *fakes.last(); }
    template <typename T> T *control(const char *name) const
    {
        return child<T>(*window, QString::fromLatin1(name));
    }
    QString field(const char *name) const { return control<QLabel>(name)->text(); }
    // Waits for request n (counted from 1) and answers it.
    bool answer(int n, const QByteArray &reply)
    {
        if (!QTest::qWaitFor([&] { return port().written().size() >= n; }, 5000))
            return false;
        port().deliver(reply);
        return true;
    }
};
} // namespace

// The trend window as a keyboard user, a screen reader and the chart's reader meet it, with
// the controller's replies scripted on a fake port.
class TrendWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void controlsAreNamedByTheirCaptions();
    void tabAndKeysFollowTheWindow();
    void escapeStopsPollingAndCloses();
    void pauseStopsPolling();
    void valuesTheControllerCannotGiveLeaveAGap_data();
    void valuesTheControllerCannotGiveLeaveAGap();
    void recordingFollowsItsFile_data();
    void recordingFollowsItsFile();
};

void TrendWindowTest::controlsAreNamedByTheirCaptions()
{
    TrendFixture trend;
    QCOMPARE(trend.window->windowTitle(), QStringLiteral("Trend"));
    const std::pair<const char *, const char *> captions[] = {
        {"cmbInterval", "Interval"}, {"cmbSpan", "Span"},      {"cmdPause", "Pause"},
        {"cmdRecord", "Record..."},  {"cmdClose", "Close"},    {"lblTPV", "T.PV"},
        {"lblTSV", "T.SV"},          {"lblHPV", "H.PV"},       {"lblHSV", "H.SV"},
        {"lblStatus", "Status"},     {"lblSkipped", "Skipped"}};
    for (const auto &[name, caption] : captions) {
        QAccessibleInterface *a11y =
            QAccessible::queryAccessibleInterface(trend.control<QWidget>(name));
        QStringList labels;
        for (const auto &[label, relation] : a11y->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        QVERIFY2(a11y->text(QAccessible::Name) == QLatin1String(caption) ||
                     labels.contains(QLatin1String(caption)),
                 name);
    }
    QCOMPARE(trend.control<QComboBox>("cmbInterval")->currentText(), QStringLiteral("1 s"));
    QCOMPARE(trend.control<QComboBox>("cmbSpan")->currentText(), QStringLiteral("10 min"));

    // A reply's values are what a reader hears from the fields.
    QVERIFY(trend.answer(1, chamberReply(0)));
    QTRY_COMPARE(trend.field("lblTPV"), QStringLiteral("24.00"));
    const auto value = [&](const char *name) {
        return QAccessible::queryAccessibleInterface(trend.control<QLabel>(name))
            ->text(QAccessible::Value);
    };
    QCOMPARE(value("lblTPV"), QStringLiteral("24.00"));
    QCOMPARE(value("lblTSV"), QStringLiteral("25.00"));
    QCOMPARE(value("lblHPV"), QStringLiteral("38.0"));
    QCOMPARE(value("lblHSV"), QStringLiteral("50.0"));
    QCOMPARE(value("lblStatus"), QStringLiteral("ok"));
    QVERIFY(trend.messages.texts().isEmpty());
}

void TrendWindowTest::tabAndKeysFollowTheWindow()
{
    TrendFixture trend;
    QCOMPARE(QApplication::focusWidget(), trend.control<QWidget>("cmbInterval"));
    QStringList visited;
    for (int i = 0; i < 5; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, QStringList({"cmbInterval", "cmbSpan", "cmdPause", "cmdRecord", "cmdClose"}));
    QCOMPARE(QApplication::focusWidget(), trend.control<QWidget>("cmbInterval"));

    // Return presses the focused button: "Pause" holds, and again lets go.
    auto *pause = trend.control<QPushButton>("cmdPause");
    pause->setFocus();
    QTest::keyClick(pause, Qt::Key_Return);
    QVERIFY(pause->isChecked());
    QTest::keyClick(pause, Qt::Key_Return);
    QVERIFY(!pause->isChecked());
    QVERIFY(trend.window->isVisible());
    auto *close = trend.control<QPushButton>("cmdClose");
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Return);
    QVERIFY(!trend.window->isVisible());
}

void TrendWindowTest::escapeStopsPollingAndCloses()
{
    TrendFixture trend;
    pick(trend.control<QComboBox>("cmbInterval"), QStringLiteral("0.5 s"));
    QVERIFY(trend.answer(1, chamberReply(0)));
    QVERIFY(trend.answer(2, chamberReply(1)));
    QTest::keyClick(trend.window.get(), Qt::Key_Escape);
    QVERIFY(!trend.window->isVisible());
    QVERIFY(!trend.port().portOpen());
    const qsizetype sent = trend.port().written().size();
    int polls = 0;
    connect(trend.window.get(), &TrendWindow::pollStarted, this, [&] { ++polls; });
    // Three of its slots go by without a poll.
    QTest::qWait(1500);
    QCOMPARE(polls, 0);
    QCOMPARE(trend.port().written().size(), sent);
}

void TrendWindowTest::pauseStopsPolling()
{
    TrendFixture trend;
    pick(trend.control<QComboBox>("cmbInterval"), QStringLiteral("0.5 s"));
    QVERIFY(trend.answer(1, chamberReply(0)));
    QTRY_COMPARE(trend.field("lblStatus"), QStringLiteral("ok"));
    trend.control<QPushButton>("cmdPause")->click();
    const qsizetype sent = trend.port().written().size();
    // A poll already out when "Pause" was pressed may still end; none starts after it.
    trend.port().deliver(chamberReply(1));
    int polls = 0;
    connect(trend.window.get(), &TrendWindow::pollStarted, this, [&] { ++polls; });
    QTest::qWait(1500);
    QCOMPARE(polls, 0);
    QCOMPARE(trend.port().written().size(), sent);

    trend.control<QPushButton>("cmdPause")->click();
    QTRY_COMPARE(trend.port().written().size(), sent + 1);
    QCOMPARE(polls, 1);
}

void TrendWindowTest::valuesTheControllerCannotGiveLeaveAGap_data()
{
    // Polls 4 to 7 cannot give a present value: a sensor without reading (the set values
    // still come), or the port gone (nothing comes).
    QTest::addColumn<bool>("portLost");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("tempPvShown");
    QTest::newRow("sensor") << false << QStringLiteral("sensor") << QStringLiteral("---.--");
    QTest::newRow("port lost") << true << QStringLiteral("port lost") << QString();
}

void TrendWindowTest::valuesTheControllerCannotGiveLeaveAGap()
{
    QFETCH(bool, portLost);
    QFETCH(QString, status);
    QFETCH(QString, tempPvShown);
    TrendFixture trend;
    pick(trend.control<QComboBox>("cmbInterval"), QStringLiteral("0.5 s"));
    pick(trend.control<QComboBox>("cmbSpan"), QStringLiteral("All"));
    auto *chart = trend.window->findChild<TrendChart *>();
    QVERIFY(chart);

    int n = 0;
    for (int k = 0; k < 4; ++k)
        QVERIFY(trend.answer(++n, chamberReply(k)));
    QTRY_COMPARE(trend.window->history().sampleCount(), 4);
    const qint64 lastBefore = trend.window->history().latestMs();
    if (portLost) {
        trend.port().loseDevice(QStringLiteral("Input/output error"));
        QTRY_COMPARE(trend.window->history().sampleCount(), 8);
        QCOMPARE(trend.messages.count(), 1);
        QVERIFY(trend.port().setPortOpen(true));
        n = int(trend.port().written().size());
    } else {
        for (int k = 4; k < 8; ++k)
            QVERIFY(trend.answer(++n, chamberReply(k, true)));
        QTRY_COMPARE(trend.window->history().sampleCount(), 8);
    }
    QCOMPARE(trend.field("lblStatus"), status);
    QCOMPARE(trend.field("lblTPV"), tempPvShown);
    QCOMPARE(trend.field("lblTSV"), portLost ? QString() : QStringLiteral("25.00"));
    for (int k = 8; k < 12; ++k)
        QVERIFY(trend.answer(++n, chamberReply(k)));
    QTRY_COMPARE(trend.window->history().sampleCount(), 12);
    trend.control<QPushButton>("cmdPause")->click();
    QCOMPARE(trend.field("lblTPV"), QStringLiteral("21.80"));

    const TrendPlot plot = chart->plot();
    const QImage image = chart->grab().toImage();
    QCOMPARE(image.size(), chart->size());
    // Each poll's values are drawn where they are, each sample in a bucket of its own.
    const TrendHistory &history = trend.window->history();
    qint64 firstAfter = 0;
    int drawn = 0;
    for (int i = 0; i < history.bucketsHeld(TrendHistory::All); ++i) {
        const TrendHistory::Bucket &bucket = history.bucket(TrendHistory::All, i);
        if (bucket.samples == 0)
            continue;
        QCOMPARE(bucket.samples, 1u);
        const TrendHistory::SeriesBucket &tempPv = bucket.series[PlotSeries::TempPv];
        if (tempPv.count == 0)
            continue;
        if (bucket.firstMs > lastBefore && firstAfter == 0)
            firstAfter = bucket.firstMs;
        for (const PlotSeries::Series series : {PlotSeries::TempPv, PlotSeries::HumiPv}) {
            const float value = bucket.series[std::size_t(series)].first;
            QVERIFY(PlotPixels::colourNear(
                image, QPointF(plot.xAt(bucket.firstMs), plot.yAt(series, value)),
                PlotSeries::colour(series)));
            ++drawn;
        }
    }
    QCOMPARE(drawn, 16);
    // Between the last value before the gap and the first after it, no present value is drawn;
    // the set values go on where the replies still brought them.
    const int left = int(std::ceil(plot.xAt(lastBefore))) + 3;
    const int right = int(std::floor(plot.xAt(firstAfter))) - 3;
    QVERIFY(right - left > 30);
    for (int x = left; x <= right; ++x) {
        QVERIFY2(!PlotPixels::colourInColumn(image, plot.plotArea(), x, PlotSeries::TempPv),
                 qPrintable(QString::number(x)));
        QVERIFY2(!PlotPixels::colourInColumn(image, plot.plotArea(), x, PlotSeries::HumiPv),
                 qPrintable(QString::number(x)));
        QCOMPARE(PlotPixels::colourInColumn(image, plot.plotArea(), x, PlotSeries::HumiSv),
                 !portLost);
    }
}

void TrendWindowTest::recordingFollowsItsFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("moved away, as logrotate does") << "moved";
    QTest::newRow("deleted") << "deleted";
    QTest::newRow("a full disk") << "full";
}

// What happens to the file under a recording is said where the user looks: a rotation in the
// "Recording to" field, the rows going on in a new file at the path; a full disk in a message,
// and the recording stops.
void TrendWindowTest::recordingFollowsItsFile()
{
    QFETCH(QString, fault);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("records"));
    QVERIFY(QDir().mkpath(folder));
    std::optional<SmallDisk> disk;
    if (fault == QLatin1String("full")) {
        disk.emplace(folder, 4);
        if (!disk->mounted())
            QSKIP(qPrintable(disk->skipReason()));
    }
    const bool mounted = disk.has_value();
    const QString path = QDir(folder).filePath(QStringLiteral("trend.csv"));
    if (mounted) {
        // A log there already that leaves less room on its one page than a row takes: the
        // first row recorded meets a full disk.
        const QByteArray row =
            logCsvLine(failedRow(QDateTime::currentDateTimeUtc(), 1, LogStatus::NoReply)).toUtf8() +
            '\n';
        QByteArray log = logCsvHeader().toUtf8() + '\n';
        while (log.size() + 2 * row.size() < 4096)
            log += row;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(log) == log.size());
    }

    TrendFixture trend;
    pick(trend.control<QComboBox>("cmbInterval"), QStringLiteral("0.5 s"));
    QVERIFY(inModalWindow(trend.control<QPushButton>("cmdRecord"), [&](QWidget &shown) {
        auto *dialog = qobject_cast<QFileDialog *>(&shown);
        QVERIFY(dialog);
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    }));
    QCOMPARE(trend.field("lblRecording"), path);
    int n = 0;
    if (mounted) {
        QVERIFY(trend.answer(++n, chamberReply(0)));
        QTRY_COMPARE(trend.messages.texts().size(), 1);
        QVERIFY2(trend.messages.texts().first().startsWith(QStringLiteral("Recording stopped: ")),
                 qPrintable(trend.messages.texts().first()));
        QCOMPARE(trend.field("lblRecording"), QString());
        // The polls go on, unrecorded.
        QVERIFY(trend.answer(++n, chamberReply(1)));
        QTRY_COMPARE(trend.field("lblStatus"), QStringLiteral("ok"));
        QCOMPARE(trend.messages.texts().size(), 1);
        return;
    }
    for (; n < 2; ++n)
        QVERIFY(trend.answer(n + 1, chamberReply(n)));
    QTRY_COMPARE(fileLines(path).size(), 3);
    const QString moved = path + QStringLiteral(".1");
    QVERIFY(fault == QLatin1String("moved") ? QFile::rename(path, moved) : QFile::remove(path));
    QVERIFY(trend.answer(n + 1, chamberReply(n)));
    QTRY_VERIFY(QFile::exists(path));
    QTRY_COMPARE(trend.field("lblRecording"),
                 QStringLiteral("%1 was moved or deleted; the log goes on in a new %1").arg(path));
    // The new file is a log of its own: the header, then the row.
    const QList<QByteArray> lines = fileLines(path);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(QString::fromUtf8(lines.first()), logCsvHeader());
    if (fault == QLatin1String("moved"))
        QCOMPARE(fileLines(moved).size(), 3);
    QVERIFY(trend.messages.texts().isEmpty());
}

QTEST_MAIN(TrendWindowTest)
#include "TrendWindowTest.moc"
