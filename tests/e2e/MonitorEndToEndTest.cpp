/*
 * Reads a screen capture and the current values from the simulated controller through the real
 * windows and checks what arrives in them. init sets only the folder; each test calls
 * startSimulator itself, because the tests need different arguments, and cleanup drops the
 * simulator. The capture goes through Form1, which learns the firmware version by opening the
 * port, whereas the current values use an frmRCV built directly from settings filled in by hand.
 */
#include "Controls.h"
#include "CurrentValueRowIndex.h"
#include "DecimalText.h"
#include "MessageRecorder.h"
#include "SimulatorProcess.h"
#include "app/Form1.h"
#include "link/ProgramFolder.h"
#include "monitor/CurrentValues.h"
#include "monitor/frmRCV.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
constexpr int Port = 12;

// The number in the real-value label of the row called `row`; the row's index is the last part of
// the label's name.
double realNumber(QWidget &w, const char *row)
{
    return DecimalText::readShown(
        child<QLabel>(w, QStringLiteral("lblRealValue_%1").arg(currentValueRowIndex(row)))->text());
}
} // namespace

class MonitorEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void captureShowsTheControllersDisplay();
    void currentValues_data();
    void currentValues();

private:
    void startSimulator(const QStringList &arguments = {});

    QTemporaryDir m_folder;
    std::unique_ptr<SimulatorProcess> m_sim;
};

void MonitorEndToEndTest::init()
{
    QVERIFY(m_folder.isValid());
    ProgramFolder::setPath(m_folder.path());
}

void MonitorEndToEndTest::cleanup()
{
    m_sim.reset();
    ProgramFolder::setPath({});
}

// A failed check here returns only from this function; the calling test goes on and fails at its
// own checks.
void MonitorEndToEndTest::startSimulator(const QStringList &arguments)
{
    m_sim = std::make_unique<SimulatorProcess>(m_folder.path(), Port, arguments);
    QVERIFY(m_sim->start());
}

void MonitorEndToEndTest::captureShowsTheControllersDisplay()
{
    // Paced at the line's speed, 115200 baud: about 7 s for the whole picture.
    startSimulator();
    MessageRecorder messages;
    Form1 form;
    openMainWindowPort(form, Port);
    QTRY_VERIFY(!child<QLabel>(form, QStringLiteral("lblFW_Ver"))->text().isEmpty());

    // Declared outside the lambda, because both are examined after the window has closed.
    QList<int> progress;
    QImage shown;
    QVERIFY(inModalWindow(child<QPushButton>(form, QStringLiteral("cmdRCS")), [&](QWidget &window) {
        QCOMPARE(window.windowTitle(), QStringLiteral("RCS"));
        auto *bar = child<QProgressBar>(window, QStringLiteral("ProgressBar1"));
        // Connected before the click so that the first steps are recorded too. valueChanged is
        // emitted only when the value differs from the last one, so setting the same value twice
        // adds one entry.
        connect(bar, &QProgressBar::valueChanged, this, [&](int v) { progress << v; });
        auto *picture = child<QLabel>(window, QStringLiteral("Picture1"));
        child<QPushButton>(window, QStringLiteral("cmdRead"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!picture->pixmap().isNull(), 30000);
        shown = picture->pixmap().toImage();
    }));

    QVERIFY(messages.texts().isEmpty());
    // 320 * 240 pixels of 3 bytes are 230400 bytes, and the BMP headers add 54.
    QCOMPARE(QFileInfo(m_folder.filePath(QStringLiteral("DispScr.BMP"))).size(), 230454);
    // The bar rose in many steps while the bytes came in, and reached 100 only at the end.
    QVERIFY2(progress.size() > 50, qPrintable(QString::number(progress.size())));
    // A bar that fell back, even to 0 after the end, would break the order.
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QCOMPARE(progress.count(100), 1);
    QCOMPARE(progress.last(), 100);

    // The simulator's screen: a white frame, a red block in the top-left corner, dark blue
    // ground, and colour bars red, green, blue, yellow, cyan, magenta, white, black from left
    // to right near the bottom.
    QCOMPARE(shown.size(), QSize(320, 240));
    // Two points on the frame, one in the block and one on the ground, then the eight bars, 38
    // pixels apart: 27, 65 and so on to 27 + 7 * 38 = 293. The black bar is expected as 31, 31,
    // 63, not as zeros.
    const struct
    {
        int x, y;
        QColor colour;
    } spots[] = {
        {1, 1, QColor(255, 255, 255)},     {160, 238, QColor(255, 255, 255)},
        {10, 10, QColor(255, 31, 63)},     {300, 20, QColor(31, 31, 127)},
        {27, 200, QColor(255, 31, 63)},    {65, 200, QColor(31, 255, 63)},
        {103, 200, QColor(31, 31, 255)},   {141, 200, QColor(255, 255, 63)},
        {179, 200, QColor(31, 255, 255)},  {217, 200, QColor(255, 31, 255)},
        {255, 200, QColor(255, 255, 255)}, {293, 200, QColor(31, 31, 63)},
    };
    for (const auto &spot : spots)
        QCOMPARE(shown.pixelColor(spot.x, spot.y), spot.colour);
    // Closing the capture window must leave the main window's port open.
    QVERIFY(form.findChild<SerialLink *>(QStringLiteral("MSComm1"))->portOpen());
}

void MonitorEndToEndTest::currentValues_data()
{
    QTest::addColumn<QString>("firmware");
    // True where the reply is expected to fill the row RPTN.
    QTest::addColumn<bool>("longReply");
    QTest::newRow("2.20") << QStringLiteral("2.20") << true;
    QTest::newRow("1.60") << QStringLiteral("1.60") << false;
}

void MonitorEndToEndTest::currentValues()
{
    QFETCH(QString, firmware);
    QFETCH(bool, longReply);
    startSimulator({QStringLiteral("--firmware"), firmware});
    MessageRecorder messages;
    LinkSettings settings;
    settings.portNumber = Port;
    settings.firmwareVersion = firmware.toDouble();
    frmRCV window(settings);
    child<QPushButton>(window, QStringLiteral("cmdRead"))->click();
    auto *tsv =
        child<QLabel>(window, QStringLiteral("lblReadValue_%1").arg(currentValueRowIndex("T.SV")));
    // A filled T.SV stands for the whole reply having been shown; the other rows are read without
    // a further wait.
    QTRY_VERIFY_WITH_TIMEOUT(!tsv->text().isEmpty(), 5000);

    // Each value lands in its own row: a chamber at room conditions, in a known mode.
    const double tPv = realNumber(window, "T.PV");
    const double hPv = realNumber(window, "H.PV");
    QVERIFY2(tPv > -50 && tPv < 150, qPrintable(QString::number(tPv)));
    QVERIFY2(hPv >= 0 && hPv <= 100, qPrintable(QString::number(hPv)));
    const QString mode =
        child<QLabel>(window, QStringLiteral("lblRealValue_%1").arg(currentValueRowIndex("RM")))
            ->text();
    QVERIFY(mode == QLatin1String("Program") || mode == QLatin1String("Fix"));
    const QString pattern =
        child<QLabel>(window, QStringLiteral("lblReadValue_%1").arg(currentValueRowIndex("RPTN")))
            ->text();
    // The label must be filled for 2.20 and empty for 1.60, hence the negated flag.
    QCOMPARE(pattern.isEmpty(), !longReply);

    // A second reading is taken whole as well: nothing was left waiting from the first.
    tsv->clear();
    child<QPushButton>(window, QStringLiteral("cmdRead"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!tsv->text().isEmpty(), 5000);
    QVERIFY(messages.texts().isEmpty());
}

QTEST_MAIN(MonitorEndToEndTest)
#include "MonitorEndToEndTest.moc"
