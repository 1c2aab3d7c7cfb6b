#include "CliSimulators.h"

#include <QTest>

#include <memory>

// The backup round trip on the real binary: backup, restore to another controller, backup
// again gives the same register rows, for both pattern limits. Each firmware's rows take a
// whole backup four times over, so this has its CTest entry of its own, and each firmware a
// function of its own under the watchdog. VQ742_ROUNDTRIP_PATTERNS (the sanitizer build's
// entry sets "1-20") takes the same path over fewer patterns.
class CliRoundTripTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTripIsExactAtFirmware220() { roundTripIsExact(QStringLiteral("2.20"), 100); }
    void roundTripIsExactAtFirmware160() { roundTripIsExact(QStringLiteral("1.60"), 300); }

private:
    void roundTripIsExact(const QString &firmware, int firmwarePatterns);
    CliSimulators::Controller start(int port, const QStringList &arguments)
    {
        return m_sims->start(port, arguments);
    }
    QString path(const QString &name) const { return m_sims->path(name); }

    std::unique_ptr<CliSimulators> m_sims;
};

void CliRoundTripTest::init()
{
    m_sims = std::make_unique<CliSimulators>();
    QVERIFY(m_sims->isValid());
}

void CliRoundTripTest::cleanup()
{
    m_sims.reset();
}

void CliRoundTripTest::roundTripIsExact(const QString &firmware, int firmwarePatterns)
{
    const CliSimulators::Controller a = start(31, {"--firmware", firmware});
    const CliSimulators::Controller b = start(32, {"--firmware", firmware});
    const QStringList csv{"--format", "csv", "-q"};
    const QString patternList = qEnvironmentVariable("VQ742_ROUNDTRIP_PATTERNS");
    const QStringList patternOption =
        patternList.isEmpty() ? QStringList{} : QStringList{"--patterns", patternList};
    int patterns = firmwarePatterns;
    if (!patternList.isEmpty()) {
        const qsizetype dash = patternList.indexOf(u'-');
        patterns = patternList.mid(dash + 1).toInt() - patternList.left(dash).toInt() + 1;
        QVERIFY2(dash > 0 && patterns > 0 && patterns <= firmwarePatterns, qPrintable(patternList));
    }

    QCOMPARE(
        CliProcess::run(QStringList{"backup", "-o", path("a.csv")} + a.port() + csv + patternOption)
            .exitCode,
        0);
    // The other chamber's set-up differs in a register of every kind.
    const QList<QStringList> changes = {{"wup", "3", "7"},
                                        {"wpd", "7", "2", "3.5"},
                                        {"wsd", "5", "9", "1", "-12.25"},
                                        {"wtd", "12", "CHANGED"}};
    for (const QStringList &change : changes)
        QCOMPARE(CliProcess::run(QStringList{"write"} + change + b.port()).exitCode, 0);

    const CliResult diff =
        CliProcess::run(QStringList{"diff", path("a.csv"), "--live"} + b.port() + csv);
    QCOMPARE(diff.exitCode, 3);
    QCOMPARE(CliSimulators::withoutRunParameters(CliSimulators::differingKeys(diff.out)),
             (QStringList{"rup,,,3", "rpd,7,,2", "rsd,5,9,1", "rtd,,,12"}));

    const qsizetype writesBefore = b.writes().size();
    const CliResult restore =
        CliProcess::run(QStringList{"restore", path("a.csv"), "--apply"} + b.port() + csv);
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    QCOMPARE(restore.err, QStringLiteral("station 1: 4 registers written and verified\n"));
    // Only what differed was written, one request each.
    QStringList written;
    for (const QByteArray &frame : b.writes().mid(writesBefore))
        written << CliSimulators::requestText(frame);
    QCOMPARE(written, (QStringList{"WUP,0003", "WPD,0007", "WSD,0005", "WTD,0012"}));

    QCOMPARE(
        CliProcess::run(QStringList{"backup", "-o", path("b.csv")} + b.port() + csv + patternOption)
            .exitCode,
        0);
    const CliResult again =
        CliProcess::run({"diff", path("a.csv"), path("b.csv"), "--format", "csv"});
    QVERIFY(CliSimulators::withoutRunParameters(CliSimulators::differingKeys(again.out)).isEmpty());
    const QList<QByteArray> rowsA = CliSimulators::registerRows(path("a.csv"));
    QCOMPARE(CliSimulators::withoutRunParameters(CliSimulators::registerRows(path("b.csv"))),
             CliSimulators::withoutRunParameters(rowsA));
    // Every register of every pattern and segment backed up, and every text (a name for each
    // of the firmware's patterns, and 11 more).
    QCOMPARE(rowsA.count(), 1 + (firmware == QLatin1String("2.20") ? 13 + 512 : 16 + 392) +
                                patterns * 81 + patterns * 100 * 29 + firmwarePatterns + 11);
    // The closing row counts them, the heading row aside.
    QVERIFY(CliSimulators::fileBytes(path("a.csv"))
                .endsWith("\r\nmeta,,,,rows,," + QByteArray::number(rowsA.count() - 1) + "\r\n"));
    QVERIFY(a.writes().isEmpty());
}

QTEST_GUILESS_MAIN(CliRoundTripTest)
#include "CliRoundTripTest.moc"
