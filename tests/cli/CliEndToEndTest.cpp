/*
 * Runs the command-line program as a separate process and judges it from outside, by its exit
 * status, its two output streams, the files it leaves and the log of a simulated controller. A
 * test that needs a controller calls startSimulator first, which makes a temporary folder and the
 * simulator in it, then adds link() to the command so that it talks to that simulator. Tables in
 * the _data slots supply the command lines and the expected text, and the slot of the same name
 * runs once for each row. What was really sent is read back from the simulator's log at m_log.
 * Tests of refusals, help and completion mostly do without a simulator.
 */
#include "ChildProcess.h"
#include "CliProcess.h"
#include "SimulatorProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {
// Handed to SimulatorProcess at each start. The program under test does not get this number:
// link() names its port by the path the simulator gives.
constexpr int Port = 21;

// The data rows of CSV output, heading row left out.
QStringList csvRows(const QString &out)
{
    // CSV rows end in CR LF, so a plain split would leave an empty string after the last one;
    // SkipEmptyParts drops it and keeps the row counts exact.
    QStringList rows = out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // removeFirst needs a non-empty list. Output with no text and output with only a heading both
    // come back as an empty list, so a caller that must tell them apart has to look at the text
    // itself.
    if (!rows.isEmpty())
        rows.removeFirst();
    return rows;
}
} // namespace

// vq742-cli's read, write and scan on the real serial path to the simulator: what each kind
// reads for the firmware, what a write leaves in the controller, what is refused before
// anything is sent, and what a spoiled or missing reply does to the exit status.
class CliEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds its tests through these private slots: it calls cleanup after each run of a
    // test function, once per data row, and takes the rows for a function from the slot of the
    // same name ending in _data. A function moved out of this section would silently stop running.
    void cleanup();
    void readsEveryKind_data();
    void readsEveryKind();
    void writesAndReadsBack_data();
    void writesAndReadsBack();
    void refusesBeforeSending_data();
    void refusesBeforeSending();
    void refusesBeforeTheLineOpens_data();
    void refusesBeforeTheLineOpens();
    void stateWordsInJsonKeepTheirBits();
    void lineFaults_data();
    void lineFaults();
    void scanFindsExactlyTheStations();
    void savesTheDisplayCapture();
    void listsThePorts();
    void withoutItsModuleSaysWhy();
    void portHeldElsewhereIsRefused();
    void progressOnlyOnATerminal_data();
    void progressOnlyOnATerminal();
    void dashIsStandardOutput_data();
    void dashIsStandardOutput();
    void fullStandardOutputIsSaid_data();
    void fullStandardOutputIsSaid();
    void backupFromStandardInput_data();
    void backupFromStandardInput();
    void refusesOptionsItDoesNotTake_data();
    void refusesOptionsItDoesNotTake();
    void helpOfEachCommand_data();
    void helpOfEachCommand();
    void withoutACommand_data();
    void withoutACommand();
    void settingsFileIsTheCommandLine_data();
    void settingsFileIsTheCommandLine();
    void settingsFileRefused_data();
    void settingsFileRefused();
    void traceShowsEachFrame_data();
    void traceShowsEachFrame();
    void completesFromTheTable_data();
    void completesFromTheTable();

private:
    // "@name" stands for that file in the test's folder.
    QStringList inFolder(const QStringList &words) const;
    // Must come first in a test that uses link(), inFolder() or m_log, because it creates what
    // they refer to. It returns false when the simulator does not start, so callers wrap it in
    // QVERIFY.
    bool startSimulator(const QStringList &arguments);
    // The two words that point a command at the running simulator. It dereferences m_sim, so it is
    // valid only between startSimulator and cleanup.
    QStringList link() const { return {QStringLiteral("--port"), m_sim->linkPath()}; }

    // Declared before m_sim on purpose: members are destroyed in reverse order, so even without
    // cleanup the simulator goes before the folder it was given.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<SimulatorProcess> m_sim;
    QString m_log;
};

// Builds a new folder and a new simulator for one test run. The fixed options come first and the
// caller's follow, so startSimulator({"--firmware", "1.60"}) gives --pace off -v --firmware 1.60.
bool CliEndToEndTest::startSimulator(const QStringList &arguments)
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_sim = std::make_unique<SimulatorProcess>(m_folder->path(), Port,
                                               QStringList{"--pace", "off", "-v"} + arguments);
    // The log path is set before start, so the simulator's messages are in the file from its first
    // one. simulatorRequests, simulatorWrites and the trace test all read this file.
    m_log = m_folder->filePath(QStringLiteral("sim.log"));
    m_sim->setErrorFile(m_log);
    return m_sim->start();
}

// Turns "@b.csv" into the path of b.csv in this run's folder and passes other words through
// unchanged. The data tables need the mark because their rows are built before the folder exists.
QStringList CliEndToEndTest::inFolder(const QStringList &words) const
{
    // Only a leading @ counts and only that one character is cut off, so the order and number of
    // words stay as they were.
    QStringList placed;
    for (const QString &word : words)
        placed << (word.startsWith(QLatin1Char('@')) ? m_folder->filePath(word.mid(1)) : word);
    return placed;
}

// Runs after each data row, also when a check has failed and returned early, so one row's log,
// faults and written registers cannot reach the next.
void CliEndToEndTest::cleanup()
{
    // The simulator is stopped before its folder is deleted, since it was given that folder to
    // work in and writes its log there. Both resets do nothing in tests that started no simulator.
    m_sim.reset();
    m_folder.reset();
}

// Rows of read commands with the firmware to simulate, the number of data rows expected and, where
// given, one row that must be among them. The counts differ between firmware versions, which is
// what several rows are there to pin down.
void CliEndToEndTest::readsEveryKind_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("rowCount");
    // An empty string here means that only the number of rows is checked.
    QTest::addColumn<QString>("expectedRow");
    QTest::newRow("who") << "2.20" << QStringList{"read", "who"} << 1
                         << "1,VQ742 TEMP/HUMI CONTROLLER F/W V2.20,2.20";
    // A temperature's raw value is hundredths of a degree counted from -100: 12500 / 100 - 100 =
    // 25.00. The 13 rows agree with refusesBeforeSending_data, where register 14 is refused on
    // 2.20.
    QTest::newRow("rrp all, 2.20: 13")
        << "2.20" << QStringList{"read", "rrp"} << 13 << "1,10,Run_T_SV,12500,25.00";
    QTest::newRow("rrp all, 1.60: 16")
        << "1.60" << QStringList{"read", "rrp"} << 16 << "1,16,Run Time Sec,30,30";
    // Humidity is in tenths with no offset, so raw 500 reads 50.0.
    QTest::newRow("rrp one") << "2.20" << QStringList{"read", "rrp", "11"} << 1
                             << "1,11,Run_H_SV,500,50.0";
    // The three rup rows differ only in firmware: 512, 456 and 392 registers. A reader that
    // assumed one size for all of them would fail two of the three.
    QTest::newRow("rup all, 2.20: 512") << "2.20" << QStringList{"read", "rup"} << 512 << "";
    QTest::newRow("rup all, 1.81: 456") << "1.81" << QStringList{"read", "rup"} << 456 << "";
    QTest::newRow("rup all, 1.60: 392") << "1.60" << QStringList{"read", "rup"} << 392 << "";
    QTest::newRow("rpd all") << "2.20" << QStringList{"read", "rpd", "9"} << 81
                             << "1,9,6,LinkPtn,10,10";
    // Pattern 300 is accepted on 1.60, whereas refusesBeforeSending_data has 101 refused on 2.20.
    // The pattern limit therefore has to follow the firmware and cannot be one constant.
    QTest::newRow("rpd 300 on 1.60") << "1.60" << QStringList{"read", "rpd", "300", "1"} << 1 << "";
    // With pattern and segment given but no register, all 29 registers come back; the next row
    // asks for register 29 alone, the last of them.
    QTest::newRow("rsd all") << "2.20" << QStringList{"read", "rsd", "5", "3"} << 29 << "";
    QTest::newRow("rsd one") << "2.20" << QStringList{"read", "rsd", "5", "3", "29"} << 1 << "";
    // The row expected is the last one, register 111, so a table that ends early or is shifted by
    // one is noticed. Its final column is the text's bytes in hexadecimal, filled up with zeros
    // after the characters.
    QTest::newRow("rtd all, 2.20: 111")
        << "2.20" << QStringList{"read", "rtd"} << 111
        << "1,111,Pattern Name 100,PATTERN 100,"
           "5041545445524e20313030000000000000000000000000000000000000";
    QTest::newRow("rtd all, 1.60: 311") << "1.60" << QStringList{"read", "rtd"} << 311 << "";
    QTest::newRow("rtd one") << "2.20" << QStringList{"read", "rtd", "1"} << 1
                             << "1,1,DI Name 1,DOOR OPEN,"
                                "444f4f52204f50454e0000000000000000000000000000000000000000";
    // A state word in the log's form, its bits in their places.
    QTest::newRow("rcv, 2.20: long reply")
        << "2.20" << QStringList{"read", "rcv"} << 27 << "1,RY,15,0x000F";
    // The short reply carries the rows up to the set-point fall time.
    QTest::newRow("rcv, 1.60: short reply") << "1.60" << QStringList{"read", "rcv"} << 20 << "";
}

// Asks for CSV because its rows can be counted and compared as whole strings. The exit status is
// checked before the rows, so a failed command reports its own error text and not a wrong count.
void CliEndToEndTest::readsEveryKind()
{
    QFETCH(QString, firmware);
    QFETCH(QStringList, arguments);
    QFETCH(int, rowCount);
    QFETCH(QString, expectedRow);
    QVERIFY(startSimulator({"--firmware", firmware}));
    const CliResult result = CliProcess::run(arguments + link() + QStringList{"--format", "csv"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    // The count must match exactly, while the expected row may stand anywhere. On a mismatch only
    // the first 2000 characters of output are shown, since a full rup table has hundreds of rows.
    const QStringList rows = csvRows(result.out);
    QCOMPARE(rows.size(), rowCount);
    if (!expectedRow.isEmpty())
        QVERIFY2(rows.contains(expectedRow), qPrintable(result.out.left(2000)));
}

// Pairs of a write and the read that fetches the same register. The expected row shows the raw
// value as well, so a conversion that is wrong in the same way in both directions is still caught.
void CliEndToEndTest::writesAndReadsBack_data()
{
    QTest::addColumn<QStringList>("write");
    QTest::addColumn<QStringList>("read");
    // Left empty, this skips the check against a fixed row; the comparison of the write's output
    // with the read's still applies.
    QTest::addColumn<QString>("expectedRow");
    // The engineering value goes in by the register's write rule and comes back raw.
    QTest::newRow("wsd temperature")
        << QStringList{"write", "wsd", "5", "3", "1", "-40.5"}
        << QStringList{"read", "rsd", "5", "3", "1"} << "1,5,3,1,TempSV,5950,-40.50";
    // Alarm set-points carry a different offset from the segment temperatures: (12.34 + 300) * 100
    // = 31234, where wsd's -40.5 becomes (-40.5 + 100) * 100 = 5950. Using one rule for both
    // registers would make one of these rows fail.
    QTest::newRow("wpd alarm set-point")
        << QStringList{"write", "wpd", "100", "71", "12.34"}
        << QStringList{"read", "rpd", "100", "71"} << "1,100,71,AlarmSV[01],31234,12.34";
    QTest::newRow("wup scaled") << QStringList{"write", "wup", "2", "30.25"}
                                << QStringList{"read", "rup", "2"} << "";
    // A negative fraction without its leading zero is a value, not an option.
    QTest::newRow("wsd -.5") << QStringList{"write", "wsd", "5", "3", "1", "-.5"}
                             << QStringList{"read", "rsd", "5", "3", "1"}
                             << "1,5,3,1,TempSV,9950,-0.50";
    // Tenths again: 65.5 is stored as 655.
    QTest::newRow("wrp target") << QStringList{"write", "wrp", "13", "65.5"}
                                << QStringList{"read", "rrp", "13"} << "1,13,Target_H_SV,655,65.5";
    // The comma and the quotes test CSV quoting: the field is wrapped in quotes and each inner
    // quote is doubled. The hexadecimal column shows the bytes as stored, without any of that
    // quoting.
    QTest::newRow("wtd text") << QStringList{"write", "wtd", "9", "Chamber, \"B\""}
                              << QStringList{"read", "rtd", "9"}
                              << "1,9,User Info 1,\"Chamber, \"\"B\"\"\","
                                 "4368616d6265722c202242220000000000000000000000000000000000";
}

// Writes, then reads in a second process, so the value compared must have come back from the
// simulator and cannot be something the first process remembered.
void CliEndToEndTest::writesAndReadsBack()
{
    QFETCH(QStringList, write);
    QFETCH(QStringList, read);
    QFETCH(QString, expectedRow);
    QVERIFY(startSimulator({}));
    const QStringList csv{"--format", "csv"};
    const CliResult written = CliProcess::run(write + link() + csv);
    QVERIFY2(written.exitCode == 0, qPrintable(written.err));
    const CliResult readBack = CliProcess::run(read + link() + csv);
    QVERIFY2(readBack.exitCode == 0, qPrintable(readBack.err));
    // What the write printed is what the controller now holds.
    QCOMPARE(csvRows(written.out), csvRows(readBack.out));
    // Two empty lists would also compare equal, so the comparison above proves something only
    // together with this count of one.
    QCOMPARE(csvRows(readBack.out).size(), 1);
    if (!expectedRow.isEmpty())
        QCOMPARE(csvRows(readBack.out).first(), expectedRow);
    // One write in the log for the whole test: the command must not send its write twice, and the
    // read that follows must not count as one.
    QCOMPARE(CliProcess::simulatorWrites(m_log).size(), 1);
}

// Commands whose numbers or addresses are wrong for the controller at the other end. Some messages
// name the firmware, because the limit they quote depends on it.
void CliEndToEndTest::refusesBeforeSending_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The upper limit is the largest 16-bit raw value: 65535 / 100 - 100 = 555.35. The value
    // tried, 555.36, would need 65536, one more than fits.
    QTest::newRow("value above range")
        << "2.20" << QStringList{"write", "wsd", "1", "1", "1", "555.36"}
        << "station 1: write wsd register 1: value 555.36 out of range: -100.00 ~ 555.35";
    // The same edge at the low end for a register without an offset: raw 0 to 65535 in tenths
    // gives 0.0 to 6553.5, so -0.1 is the first value below it.
    QTest::newRow("value below range") << "2.20" << QStringList{"write", "wrp", "11", "-0.1"}
                                       << "station 1: write wrp register 11: value -0.1 out of "
                                          "range: 0.0 ~ 6553.5";
    // 101 is one past the limit of 100, the smallest pattern number that must be refused.
    QTest::newRow("pattern above 2.20's limit")
        << "2.20" << QStringList{"write", "wpd", "101", "1", "5"}
        << "station 1: write wpd: pattern: 101 is out of range (1 ~ 100) (firmware 2.20)";
    QTest::newRow("run parameter 14 on 2.20")
        << "2.20" << QStringList{"write", "wrp", "14", "1"}
        << "station 1: write wrp: register: 14 is out of range (1 ~ 13) (firmware 2.20)";
    // Registers are numbered from 1, so 0 has to be refused as an address and not taken as the
    // first entry of a table.
    QTest::newRow("register 0") << "2.20" << QStringList{"write", "wup", "0", "1"}
                                << "station 1: write wup: register: 0 is out of range (1 ~ 512)";
    // 30 is one byte more than a text holds; the text is refused as a whole and not cut to 29.
    QTest::newRow("text of 30 bytes")
        << "2.20" << QStringList{"write", "wtd", "1", QString(30, QLatin1Char('x'))}
        << "station 1: write wtd 1: the text takes 30 bytes; a text holds at most 29";
    // The last word is the value, so "1 1 5" leaves only a pattern and a segment as the address
    // and the register is what is absent.
    QTest::newRow("segment missing") << "2.20" << QStringList{"write", "wsd", "1", "1", "5"}
                                     << "station 1: write wsd: rsd takes PTN SEG REG";
}

// Expects exit status 1 and a single line of error, with no write in the simulator's log. Only
// writes are looked for: the firmware has to be learned from the controller before some of these
// limits are known, so other requests may well be there.
void CliEndToEndTest::refusesBeforeSending()
{
    QFETCH(QString, firmware);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QVERIFY(startSimulator({"--firmware", firmware}));
    const CliResult result = CliProcess::run(arguments + link());
    QCOMPARE(result.exitCode, 1);
    // Only the beginning is compared, so the program may add detail after the expected text; the
    // newline count that follows keeps it to one line.
    QVERIFY2(result.err.startsWith(QStringLiteral("vq742-cli: ") + message),
             qPrintable(result.err));
    QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
    QVERIFY(CliProcess::simulatorWrites(m_log).isEmpty());
}

// Command lines that can be judged without a controller. A row without its own --port gets one
// from the test function; the rows about the port itself carry it here.
void CliEndToEndTest::refusesBeforeTheLineOpens_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The complete error line apart from the program's name in front and the newline at the end,
    // as the test compares it for equality. In the values tried next, "2.5e1" and "inf" are forms
    // a general number parser such as strtod accepts, so the program has to be stricter than that.
    QTest::addColumn<QString>("message");
    // What a script did not type exactly is never written as a number.
    for (const char *value : {"", "abc", "nan", "inf", "1e999", "-40,5", "25degC", "2.5e1"})
        QTest::addRow("write value \"%s\"", value)
            << QStringList{"write", "wsd", "1", "1", "1", value}
            << QStringLiteral("write wsd: value \"%1\" is not a decimal number such as -40.5")
                   .arg(QLatin1String(value));
    // wrp takes one register and then the value, so of the three words one is left over. It has to
    // be refused because the program could not tell whether 25 or "extra" was meant as the value.
    QTest::newRow("word after the value")
        << QStringList{"write", "wrp", "10", "25", "extra"}
        << "write wrp: 1 arguments after the value's address; the value must be last and one word";
    // A restore with an empty $PORT once wrote to the controller behind COM1.
    QTest::newRow("empty port") << QStringList{"read", "who", "--port", ""}
                                << "--port \"\": neither COMn (1 to 999) nor a device path";
    QTest::newRow("COM0") << QStringList{"read", "who", "--port", "COM0"}
                          << "--port \"COM0\": neither COMn (1 to 999) nor a device path";
    // The same option twice with different values has no clear meaning, so neither the first nor
    // the last wins.
    QTest::newRow("station twice") << QStringList{"read", "who", "--station", "5", "--station", "1"}
                                   << "option --station given twice";
    // Given as -o but reported as --output: messages use the long name whichever spelling was
    // typed.
    QTest::newRow("output twice") << QStringList{"log", "-o", "a.csv", "-o", "b.csv"}
                                  << "option --output given twice";
    // A bare 500 could be seconds or milliseconds, so a length of time needs its unit.
    QTest::newRow("interval without its unit")
        << QStringList{"log", "--interval", "500", "-o", "a.csv"}
        << "--interval 500: not a length of time such as 1s or 500ms";
    // "-" where standard output could not hold what the command writes.
    QTest::newRow("two captures to standard output")
        << QStringList{"read", "rcs", "-", "--station", "1,2"}
        << "read rcs -: standard output takes the capture of one station";
    QTest::newRow("two backups to standard output")
        << QStringList{"backup", "-o", "-", "--station", "1-2"}
        << "backup -o -: standard output takes the backup of one station";
    QTest::newRow("plot of a log on standard output")
        << QStringList{"log", "-o", "-", "--plot", "a.png"}
        << "--plot draws the log's file, and -o - writes none";
    // Two spellings of one option are counted together, so this is refused like --station given
    // twice.
    QTest::newRow("scan's stations twice")
        << QStringList{"scan", "--station", "1-5", "--stations", "1-9"}
        << "--station and --stations are one option, given twice";
}

// Refused with one line before the port is touched: the port named here does not exist, and a
// program that opened it first would say so instead.
void CliEndToEndTest::refusesBeforeTheLineOpens()
{
    // QFETCH makes a local copy, so adding the port below does not alter the row in the table.
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir folder;
    // The folder is new and empty, so the path to COM9 in it names nothing. Rows that already have
    // --port are left alone, or they would be refused for giving it twice and not for the reason
    // under test.
    if (!arguments.contains(QStringLiteral("--port")))
        arguments << QStringLiteral("--port") << folder.filePath(QStringLiteral("COM9"));
    const CliResult result = CliProcess::run(arguments);
    QCOMPARE(result.exitCode, 1);
    // The whole of standard error is compared here, so a further line, such as one about the port
    // not opening, fails the test.
    QCOMPARE(result.err, QStringLiteral("vq742-cli: ") + message + u'\n');
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("a.csv"))));
}

// JSON gives a state word's raw value as a number and its bits as the log's hexadecimal, not
// a string of cells read as a decimal number.
void CliEndToEndTest::stateWordsInJsonKeepTheirBits()
{
    QVERIFY(startSimulator({}));
    const CliResult result =
        CliProcess::run(QStringList{"read", "rcv", "--format", "json"} + link());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QJsonArray rows = QJsonDocument::fromJson(result.out.toUtf8()).array();
    // Stays empty when no row has this name. Its values are then undefined and the comparisons
    // below fail, so an absent row cannot pass.
    QJsonObject usdw;
    for (const QJsonValue &row : rows) {
        if (row.toObject().value(QStringLiteral("name")) == QStringLiteral("USDW"))
            usdw = row.toObject();
    }
    // The same state in both forms: 136 is 128 + 8, which is 0x88. The first must be a JSON number
    // and the second a JSON string, since QJsonValue compares the type too.
    QCOMPARE(usdw.value(QStringLiteral("raw")), QJsonValue(136));
    QCOMPARE(usdw.value(QStringLiteral("value")), QJsonValue(QStringLiteral("0x88")));
}

// Faults to set in the simulator, the command to run against them, and what must come of it. A
// fault that begins with "once" spoils one reply and lets a retry succeed; one without it stays in
// force.
void CliEndToEndTest::lineFaults_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Requests the simulator should log for the faulty run alone, the opening WHO included. A
    // reply spoiled once gives 3: WHO, the read, and the read again.
    QTest::addColumn<int>("requests");
    // WHO, then the read: a spoiled reply is asked for again.
    QTest::newRow("cut reply retried")
        << QStringList{"once RPD cut 100"} << QStringList{"read", "rpd", "3"} << 0 << "" << 3;
    QTest::newRow("reply from another station waited out")
        << QStringList{"once RRP station 002"} << QStringList{"read", "rrp"} << 0 << "" << 3;
    QTest::newRow("one byte short retried")
        << QStringList{"once RSD short 1"} << QStringList{"read", "rsd", "2", "9"} << 0 << "" << 3;
    QTest::newRow("noise before the reply retried")
        << QStringList{"once RUP garbage 7"} << QStringList{"read", "rup"} << 0 << "" << 3;
    // The second copy of the reply must not cause another request, so this stays at 2: WHO and one
    // RTD.
    QTest::newRow("reply twice") << QStringList{"once RTD double"} << QStringList{"read", "rtd"}
                                 << 0 << "" << 2;
    // With retries off, the first spoiled reply is final: WHO and one RPD make 2, and the exit
    // status is 2, the one these rows expect for trouble on the line, where a refused command
    // gives 1.
    QTest::newRow("cut reply, no retries")
        << QStringList{"once RPD cut 100"} << QStringList{"read", "rpd", "3", "--retries", "0"} << 2
        << "vq742-cli: station 1: RPD: no reply within 1000 ms" << 2;
    // WHO is answered, then the read is sent three times without a reply, which makes 4 requests.
    // The row sets no --retries, so it also pins the default of two.
    QTest::newRow("never a reply")
        << QStringList{"RSD noreply"} << QStringList{"read", "rsd", "1", "1", "--timeout", "200"}
        << 2 << "vq742-cli: station 1: RSD: no reply within 200 ms" << 4;
    QTest::newRow("absent station")
        << QStringList{} << QStringList{"read", "who", "--station", "7", "--timeout", "100"} << 2
        << "vq742-cli: station 7: WHO: no reply within 100 ms" << 3;
    // A lost port is not retried: the count stays at WHO and one RUP. The message is given only up
    // to "port " because the path after it changes from run to run.
    QTest::newRow("hang-up") << QStringList{"once RUP hangup 40"} << QStringList{"read", "rup"} << 2
                             << "vq742-cli: station 1: RUP: port " << 2;
}

// A run that recovers from a fault must print just what an undisturbed run prints; one that cannot
// must end with the right exit status and one line of error.
void CliEndToEndTest::lineFaults()
{
    QFETCH(QStringList, faults);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // For a row that succeeds, the check at the end adds 2, because the second run sends its own
    // WHO and read: a row with 3 must show 5 requests in the log.
    QFETCH(int, requests);
    QVERIFY(startSimulator({}));
    // Set after the simulator has started and before the command runs, so the fault meets the
    // command's own exchange. An empty list sets none, as for the absent station.
    QVERIFY(m_sim->setFaults(faults));
    const CliResult result = CliProcess::run(arguments + link() + QStringList{"--format", "csv"});
    QCOMPARE(result.exitCode, exitCode);
    // Exit status 0 alone would not show that a spoiled reply was thrown away and not printed, so
    // the same command is run again with the faults removed and the two outputs are compared in
    // full.
    if (exitCode == 0) {
        // The rows are those of a read without the fault.
        QVERIFY(m_sim->clearFaults());
        const CliResult clean =
            CliProcess::run(arguments + link() + QStringList{"--format", "csv"});
        QCOMPARE(result.out, clean.out);
    } else {
        QVERIFY2(result.err.startsWith(message), qPrintable(result.err));
        QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
    }
    // Requests addressed to a station the simulator does not answer are not logged.
    if (!arguments.contains(QStringLiteral("7")))
        QCOMPARE(CliProcess::simulatorRequests(m_log).size(), requests + (exitCode == 0 ? 2 : 0));
}

// Checks that a scan reports the stations that exist and no others, in ascending order.
void CliEndToEndTest::scanFindsExactlyTheStations()
{
    // Three stations share one line. 1 and 999 are the ends of the address range, and 17 lies
    // inside it with silent neighbours on both sides.
    QVERIFY(startSimulator({"--station", "1,17,999", "--firmware", "1.81"}));
    // Both ends of the range; a scan time-out a sanitizer build on two busy cores keeps, so
    // the whole range (which ./bench scans) would take minutes here.
    const QStringList scan{"scan", "--scan-timeout", "200", "--format", "csv"};
    // This range holds 30 addresses of which 27 stay silent, about 5.4 seconds of waiting at 200
    // ms each; 1 to 999 would have 996 silent ones and take over three minutes.
    const CliResult result =
        CliProcess::run(scan + QStringList{"--station", "1-20,990-999"} + link());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QString who = QStringLiteral(",VQ742 TEMP/HUMI CONTROLLER F/W V1.81,1.81");
    // Compared as a complete list, so an extra station, a repeated one or a different order fails
    // as well as one not found.
    QCOMPARE(csvRows(result.out), (QStringList{"1" + who, "17" + who, "999" + who}));
    // Its stations are --station as every command's, and --stations their other spelling.
    for (const char *option : {"--station", "--stations"}) {
        // 10-20 leaves out 1 and 999, so finding only 17 shows that the option really limits the
        // scan under either spelling.
        const CliResult some = CliProcess::run(scan + QStringList{option, "10-20"} + link());
        QVERIFY2(some.exitCode == 0, qPrintable(some.err));
        QCOMPARE(csvRows(some.out), QStringList{"17" + who});
    }
}

// Saves the display as a bitmap file and checks its size and signature, not its picture.
void CliEndToEndTest::savesTheDisplayCapture()
{
    QVERIFY(startSimulator({}));
    const QString file = m_folder->filePath(QStringLiteral("screen.bmp"));
    const CliResult result = CliProcess::run(QStringList{"read", "rcs", file} + link());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QFile bitmap(file);
    // Each pixel row takes 320 * 3 = 960 bytes, already a multiple of 4, so the format adds no
    // padding and the size is 54 + 230400 = 230454 bytes.
    QVERIFY(bitmap.open(QIODevice::ReadOnly));
    // 54 header bytes and 320 x 240 pixels of three bytes.
    QCOMPARE(bitmap.size(), 54 + 3 * 320 * 240);
    QCOMPARE(bitmap.read(2), QByteArray("BM"));
}

// Needs no simulator. The word boundaries in the pattern matter: without them COM1 would also be
// found inside COM10 to COM16 and be counted more than once.
void CliEndToEndTest::listsThePorts()
{
    const CliResult result = CliProcess::run({"ports", "--format", "csv"});
    QCOMPARE(result.exitCode, 0);
    const QStringList rows = csvRows(result.out);
    // Makes an empty table fail on its own, before the count of each name is looked at.
    QVERIFY(!rows.isEmpty());
    // Every one of COM1 to COM16 is said to lead somewhere, once.
    for (int n = 1; n <= 16; ++n)
        QCOMPARE(result.out.count(QRegularExpression(QStringLiteral("\\bCOM%1\\b").arg(n))), 1);
}

void CliEndToEndTest::withoutItsModuleSaysWhy()
{
    // A copy of the program away from its serial-port module: opening a port fails, naming
    // the module and every place looked in, and sends nothing.
    if (QFileInfo::exists(QStringLiteral("/usr/lib/vq742/modules/vq742-serialport.so")))
        QSKIP("a package is installed here, whose module a copy of the program finds");
    // The simulator runs although the command is not expected to reach it: only then does a log
    // without requests say anything.
    QVERIFY(startSimulator({}));
    const QTemporaryDir away;
    const QString copy = QDir(away.path()).filePath(QStringLiteral("vq742-cli"));
    // Only the executable is copied, so a module that sits beside the real program is not beside
    // this one. QFile::copy keeps the permissions, so the copy can be run.
    QVERIFY(QFile::copy(CliProcess::executablePath(), copy));
    QProcess cli;
    cli.start(copy, {"read", "who", "--port", m_sim->linkPath(), "--quiet"});
    // The exit code means something only once the process has ended, so the wait is checked before
    // it is read.
    QVERIFY(cli.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(cli.readAllStandardError());
    QCOMPARE(cli.exitCode(), 2);
    QVERIFY2(said.contains(QStringLiteral("serial-port module could not be loaded")),
             qPrintable(said));
    // The copy's own folder is one of the places looked in, and naming it tells the user where the
    // module could be put.
    QVERIFY2(said.contains(away.path()), qPrintable(said));
    // All requests are counted here and not only writes, so even an identification would fail the
    // test.
    QVERIFY(CliProcess::simulatorRequests(m_log).isEmpty());
}

// A port another vq742-cli holds is refused under any name for the device, root's open
// included: two programs on one line would each take the other's replies.
void CliEndToEndTest::portHeldElsewhereIsRefused()
{
    QVERIFY(startSimulator({}));
    QProcess log;
    // This log has no --duration and would run on without end, so its lifetime is tied to the
    // test's before it starts; a test process that dies must not leave it holding the port.
    ChildProcess::diesWithTest(log);
    log.start(CliProcess::executablePath(),
              QStringList{"log", "--interval", "100ms", "-o", m_folder->filePath("run.csv")} +
                  link());
    QVERIFY(log.waitForStarted());
    // Once the simulator has been asked, the log holds the port.
    QTRY_VERIFY_WITH_TIMEOUT(!CliProcess::simulatorRequests(m_log).isEmpty(), 20000);
    // The log opened the link, and this is the device the link points to. Refusing the second name
    // shows that the hold is on the device and not on the path as typed.
    const QString device = QFileInfo(m_sim->linkPath()).symLinkTarget();
    // Should the port open after all, the short time-out keeps this run from waiting long for a
    // reply.
    const CliResult result = CliProcess::run({"read", "who", "--port", device, "--timeout", "200"});
    // Stopped before the checks, since a failing QCOMPARE returns at once and would skip anything
    // placed after it.
    log.kill();
    log.waitForFinished();
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.startsWith(QStringLiteral("vq742-cli: port %1 does not open: %1: in use "
                                                  "by another program")
                                       .arg(device)),
             qPrintable(result.err));
    QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
}

// The bar needs both conditions, a terminal and no --quiet, so each of the two is switched off
// once.
void CliEndToEndTest::progressOnlyOnATerminal_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("bar");
    QTest::newRow("terminal") << true << false << true;
    QTest::newRow("terminal, --quiet") << true << true << false;
    QTest::newRow("not a terminal") << false << false << false;
}

// Runs the same backup with standard error on a pseudo-terminal or on a pipe and looks for the
// progress line there.
void CliEndToEndTest::progressOnlyOnATerminal()
{
    QFETCH(bool, terminal);
    QFETCH(bool, quiet);
    QFETCH(bool, bar);
    // script(1) gives the program a pseudo-terminal as its standard error, as a shell does.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (terminal && script.isEmpty())
        QSKIP("script (Debian package bsdutils) is not installed");
    QVERIFY(startSimulator({}));
    // The three patterns fix the amount of work, which is why the expression below can require a
    // total of 306.
    QStringList arguments = QStringList{"backup", "-o", m_folder->filePath(QStringLiteral("b.csv")),
                                        "--patterns", "1-3"} +
                            link();
    if (quiet)
        arguments << QStringLiteral("--quiet");
    QString err;
    if (terminal) {
        // script takes the command as one string for a shell, so each word is put in single quotes
        // to keep spaces in paths together. This holds as long as no word contains a single quote
        // itself.
        QStringList quoted;
        for (const QString &argument : QStringList{CliProcess::executablePath()} + arguments)
            quoted << QLatin1Char('\'') + argument + QLatin1Char('\'');
        QProcess process;
        // The inner redirection throws away the program's standard output, so what script passes
        // on is standard error alone. -q keeps script's own messages out, -e returns the program's
        // exit status, and the last /dev/null takes the transcript file's place.
        process.start(
            script, {"-q", "-e", "-c", quoted.join(QLatin1Char(' ')) + " >/dev/null", "/dev/null"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        // Read from script's standard output, because that is where it repeats what was written to
        // the pseudo-terminal.
        err = QString::fromUtf8(process.readAllStandardOutput());
    } else {
        const CliResult result = CliProcess::run(arguments);
        QCOMPARE(result.exitCode, 0);
        err = result.err;
    }
    // "station 1 [####    ] 120/306  1234.5/s  0:00 left", redrawn in place.
    const QRegularExpression line(
        QStringLiteral("station 1 \\[[# ]{24}\\] \\d+/306  [0-9.]+/s  \\d+:\\d\\d left"));
    // One match is enough, since the bar may be redrawn any number of times and the intermediate
    // counts depend on timing.
    QCOMPARE(line.match(err).hasMatch(), bar);
    // Without a bar nothing at all may appear, not even the codes that redraw a line.
    if (!bar)
        QVERIFY2(err.isEmpty(), qPrintable(err));
}

// Pairs of the same command, once with "-" and once with a file. The last column tells how closely
// the two can agree: empty asks for equal bytes, "bitmap" for a near match, and anything else is
// an expression for lines whose content may differ.
void CliEndToEndTest::dashIsStandardOutput_data()
{
    QTest::addColumn<QStringList>("toOutput");
    QTest::addColumn<QStringList>("toFile");
    QTest::addColumn<QString>("file");
    // Lines the two runs may differ in: the backup's date and port, the log's times.
    QTest::addColumn<QString>("differing");
    // The run time on the display may tick between the two captures.
    QTest::newRow("read rcs") << QStringList{"read", "rcs", "-"}
                              << QStringList{"read", "rcs", "@screen.bmp"} << "screen.bmp"
                              << "bitmap";
    QTest::newRow("backup") << QStringList{"backup", "-o", "-", "--what", "rup,rtd"}
                            << QStringList{"backup", "-o", "@b.csv", "--what", "rup,rtd"} << "b.csv"
                            << "^meta,,,,(date|port),";
    // The rows' times and values: the header and the rows' form are compared.
    QTest::newRow("log") << QStringList{"log",   "-o",         "-",    "--duration",
                                        "300ms", "--interval", "100ms"}
                         << QStringList{"log",   "-o",         "@run.csv", "--duration",
                                        "300ms", "--interval", "100ms"}
                         << "run.csv"
                         << "^\\d{4}-.*";
    // Both runs draw the same recorded run.csv, so nothing changes between them and the bytes must
    // be equal.
    QTest::newRow("plot") << QStringList{"plot", "@run.csv", "-o", "-"}
                          << QStringList{"plot", "@run.csv", "-o", "@run.svg"} << "run.svg"
                          << "";
}

// What "-" writes to standard output is the file the same command writes, and nothing else.
void CliEndToEndTest::dashIsStandardOutput()
{
    QFETCH(QStringList, toOutput);
    QFETCH(QStringList, toFile);
    QFETCH(QString, file);
    QFETCH(QString, differing);
    QVERIFY(startSimulator({}));
    // plot works from a file and takes no --port, so it gets neither link() nor -q; instead it
    // needs a log recorded first, which becomes its input. The other commands talk to the
    // simulator.
    const bool plot = toOutput.first() == QLatin1String("plot");
    if (plot) {
        const CliResult log = CliProcess::run(
            inFolder({"log", "-o", "@run.csv", "--duration", "300ms", "--interval", "100ms"}) +
            link());
        QVERIFY2(log.exitCode == 0, qPrintable(log.err));
    } else {
        toOutput += link() + QStringList{"-q"};
        toFile += link() + QStringList{"-q"};
    }
    const CliResult streamed = CliProcess::run(inFolder(toOutput));
    QVERIFY2(streamed.exitCode == 0, qPrintable(streamed.err));
    const CliResult saved = CliProcess::run(inFolder(toFile));
    QVERIFY2(saved.exitCode == 0, qPrintable(saved.err));
    QFile written(m_folder->filePath(file));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QByteArray expected = written.readAll();
    // The raw bytes are used and not the decoded text, because a bitmap is not text and decoding
    // would change it.
    QByteArray got = streamed.outBytes;
    // Without this, two empty results would pass the comparisons below.
    QVERIFY(!got.isEmpty());
    if (differing == QLatin1String("bitmap")) {
        // The sizes must agree before the loop, which uses one index for both arrays.
        QCOMPARE(got.size(), expected.size());
        // The header describes size and format and does not depend on what is displayed, so it has
        // to match exactly.
        QCOMPARE(got.first(54), expected.first(54));
        // Counts equal bytes at equal positions. More than nine tenths must agree: for 230454
        // bytes the limit works out at 207408, so at least 207409 have to be the same, which
        // leaves room for a digit that changed but not for shifted data.
        qsizetype same = 0;
        for (qsizetype i = 0; i < got.size(); ++i)
            same += got[i] == expected[i];
        QVERIFY2(same > got.size() * 9 / 10, qPrintable(QString::number(same)));
    } else if (!differing.isEmpty()) {
        const QRegularExpression drop(differing);
        // A line that may differ is replaced by its number of commas and not removed, so a row
        // with four commas becomes "4" in both lists. The number of lines, their order and their
        // columns are still compared; only the changing content is let go.
        auto kept = [&drop](const QByteArray &bytes) {
            QList<QByteArray> lines;
            for (const QByteArray &line : bytes.split('\n'))
                lines << (drop.match(QString::fromUtf8(line)).hasMatch()
                              ? QByteArray::number(line.count(','))
                              : line);
            return lines;
        };
        QCOMPARE(kept(got), kept(expected));
    } else {
        QCOMPARE(got, expected);
    }
    // Taking "-" for a file name would create a file called "-"; this looks for one in the test's
    // working directory.
    QVERIFY(!QFileInfo::exists(QStringLiteral("-")));
}

// One row for each kind of output: tables, a bitmap, help text, a log and a backup, as a check for
// lost output is needed wherever output is written.
void CliEndToEndTest::fullStandardOutputIsSaid_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The line that names what was lost.
    QTest::addColumn<QString>("said");
    // The system's own words for a full disk are fetched here, so the expected text follows the C
    // library and does not depend on one wording.
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const QString stream = QStringLiteral("standard output: ") + full;
    QTest::newRow("read who, a table") << QStringList{"read", "who"} << stream;
    QTest::newRow("scan, a table") << QStringList{"scan", "--stations", "1-2"} << stream;
    QTest::newRow("read rcs -, a bitmap") << QStringList{"read", "rcs", "-"} << stream;
    QTest::newRow("help") << QStringList{"help", "read"} << stream;
    QTest::newRow("log -o -, its header")
        << QStringList{"log", "-o", "-", "--duration", "300ms", "--interval", "100ms"} << stream;
    // The backup's message begins with the name given to -o, here "-", where the other rows say
    // "standard output".
    QTest::newRow("backup -o -") << QStringList{"backup", "-o", "-", "--what", "rtd"}
                                 << QStringLiteral("-: ") + full;
}

// Standard output redirected to a full disk: the command fails with one line saying so, never
// exit status 0 over output that went nowhere.
void CliEndToEndTest::fullStandardOutputIsSaid()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    // On Linux, each write to /dev/full fails with ENOSPC, which gives a full disk without filling
    // one.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    QVERIFY(startSimulator({}));
    // help takes no port, and a refusal for that reason would also end with exit status 1.
    if (arguments.first() != QLatin1String("help"))
        arguments += link() + QStringList{"-q"};
    // Started directly, since standard output has to go to the device and not be captured.
    QProcess cli;
    cli.setStandardOutputFile(QStringLiteral("/dev/full"));
    cli.start(CliProcess::executablePath(), arguments);
    QVERIFY(cli.waitForFinished(60000));
    const QStringList lines = QString::fromLocal8Bit(cli.readAllStandardError())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(cli.exitCode(), 1);
    // The message must be there exactly once. Other lines are not forbidden by this check, only a
    // second copy of the same one.
    QCOMPARE(lines.count(QStringLiteral("vq742-cli: ") + said), 1);
}

// Each row may spoil the backup before it is passed in: the first occurrence of `from` is replaced
// by `to`, or the file is cut there when `to` is "*". The word "older" in `from` is a separate
// case handled by the test, and an empty `from` leaves the file whole.
void CliEndToEndTest::backupFromStandardInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("diff, equal") << QStringList{"diff", "-", "@b.csv"} << QByteArray()
                                 << QByteArray() << 0 << "";
    QTest::newRow("diff, second") << QStringList{"diff", "@b.csv", "-"} << QByteArray()
                                  << QByteArray() << 0 << "";
    // The row for register 3 is renamed to register 2, so the file names register 2 twice in a
    // row. The comma after the number keeps 30 or 31 from matching.
    QTest::newRow("diff, a row twice")
        << QStringList{"diff", "-", "@b.csv"} << QByteArray("rup,,,3,") << QByteArray("rup,,,2,")
        << 1 << "vq742-cli: standard input: line 17: duplicate of line 16\n";
    // Cuts the file where its closing row begins, so the data rows are complete and only the mark
    // of completeness is gone. The format row is still present, which is what sets this case apart
    // from an older file and makes it an error.
    QTest::newRow("diff, cut short")
        << QStringList{"diff", "-", "@b.csv"} << QByteArray("meta,,,,rows,") << QByteArray("*") << 1
        << "vq742-cli: standard input: line ";
    QTest::newRow("diff --live") << QStringList{"diff", "-", "--live"} << QByteArray()
                                 << QByteArray() << 0 << "";
    QTest::newRow("restore") << QStringList{"restore", "-"} << QByteArray() << QByteArray() << 0
                             << "";
    QTest::newRow("empty") << QStringList{"restore", "-"} << QByteArray("kind,") << QByteArray("*")
                           << 1 << "vq742-cli: standard input: ";
    // A file from before backups were closed: read with a warning that names standard input.
    const QString older = "vq742-cli: standard input: no closing row (a backup from before files "
                          "had one)";
    QTest::newRow("diff, older file")
        << QStringList{"diff", "-", "@b.csv"} << QByteArray("older") << QByteArray() << 0 << older;
    QTest::newRow("restore, older file")
        << QStringList{"restore", "-"} << QByteArray("older") << QByteArray() << 0 << older;
    // Standard input can be read to its end only once, so it cannot serve as both sides of a
    // comparison.
    QTest::newRow("diff - -") << QStringList{"diff", "-", "-"} << QByteArray() << QByteArray() << 1
                              << "vq742-cli: diff - -: standard input holds one backup only\n";
}

// A backup on standard input is checked as a file is.
void CliEndToEndTest::backupFromStandardInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QVERIFY(startSimulator({}));
    const QStringList quiet{"-q", "--format", "csv"};
    // The backup is taken from the same simulator that is compared or restored to, so an unspoiled
    // copy has no differences to report.
    const CliResult backup =
        CliProcess::run(inFolder({"backup", "-o", "@b.csv", "--what", "rup,rtd"}) + quiet + link());
    QVERIFY2(backup.exitCode == 0, qPrintable(backup.err));
    QFile file(m_folder->filePath(QStringLiteral("b.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray input = file.readAll();
    // "*": the file cut where `from` begins.
    if (from == "older") {
        // An older file has neither the format row nor the closing one, so both are taken out. The
        // cut uses the last match, since the closing row is at the end.
        input.replace("meta,,,,format,,2\r\n", "");
        input.truncate(input.lastIndexOf("meta,,,,rows,,"));
    } else if (!from.isEmpty()) {
        const qsizetype at = input.indexOf(from);
        // If the text to spoil were not found, the row would run on an undamaged file and test
        // nothing, so that is a failure here.
        QVERIFY(at >= 0);
        if (to == "*")
            input.truncate(at);
        else
            input.replace(at, from.size(), to);
    }
    // The third argument is what the program receives on standard input; the second is a generous
    // time limit.
    const CliResult result = CliProcess::run(inFolder(arguments) + quiet + link(), 600000, input);
    QCOMPARE(result.exitCode, exitCode);
    if (exitCode == 0)
        QVERIFY2(csvRows(result.out).isEmpty(), qPrintable(result.out));
    // Compares as many characters as the expected message has. With an empty message this passes
    // for any output, and the line count below then requires that there was none.
    QCOMPARE(result.err.left(message.size()), message);
    // The older files succeed with exit status 0 and still print one line, their warning, so the
    // number of lines depends on the message and not on the exit status.
    QCOMPARE(result.err.count(QLatin1Char('\n')), message.isEmpty() ? 0 : 1);
    // No row passes --apply, so even restore must leave the controller as it is.
    QVERIFY(CliProcess::simulatorWrites(m_log).isEmpty());
}

void CliEndToEndTest::refusesOptionsItDoesNotTake_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Builds the expected sentence from the two names: refused("ports", "retries") gives "command
    // ports takes no option --retries (see vq742-cli help ports)". Both names go into a single
    // arg() call, which fills the repeated %1 in both places.
    auto refused = [](const char *command, const char *option) {
        return QStringLiteral("command %1 takes no option --%2 (see vq742-cli help %1)")
            .arg(QLatin1String(command), QLatin1String(option));
    };
    QTest::newRow("ports --retries")
        << QStringList{"ports", "--retries", "3"} << refused("ports", "retries");
    QTest::newRow("ports --port") << QStringList{"ports", "--port", "COM2"}
                                  << refused("ports", "port");
    QTest::newRow("scan --output")
        << QStringList{"scan", "--output", "x"} << refused("scan", "output");
    QTest::newRow("scan -o") << QStringList{"scan", "-o", "x"} << refused("scan", "output");
    // The option stands before the command is known, so it can be judged only after the whole line
    // has been read. The message must be the same as in the usual order.
    QTest::newRow("before the command")
        << QStringList{"--output", "x", "scan"} << refused("scan", "output");
    QTest::newRow("write --quiet")
        << QStringList{"write", "wup", "1", "2", "--quiet"} << refused("write", "quiet");
    QTest::newRow("log --format") << QStringList{"log", "-o", "a.csv", "--format", "csv"}
                                  << refused("log", "format");
    QTest::newRow("plot --timeout") << QStringList{"plot", "a.csv", "-o", "a.png", "--timeout", "5"}
                                    << refused("plot", "timeout");
    QTest::newRow("backup --live")
        << QStringList{"backup", "-o", "a.csv", "--live"} << refused("backup", "live");
    QTest::newRow("help --port") << QStringList{"help", "read", "--port", "COM2"}
                                 << refused("help", "port");
    // No command is named, so there is none to say that it does not take the option; this needs a
    // message of its own.
    QTest::newRow("no command") << QStringList{"--port", "COM2"} << "option --port needs a command";
    // "-" where a file must be one.
    QTest::newRow("log --plot -") << QStringList{"log", "-o", "a.csv", "--plot", "-"}
                                  << "option --plot takes a file, not - (standard input or output)";
    QTest::newRow("--mqtt-cafile -")
        << QStringList{"log", "-o", "a.csv", "--mqtt", "mqtts://h", "--mqtt-cafile", "-"}
        << "option --mqtt-cafile takes a file, not - (standard input or output)";
}

// Refused whole before anything is opened: the port named here does not exist and the files
// are not made.
void CliEndToEndTest::refusesOptionsItDoesNotTake()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // A command that took the option would run on, a log until stopped.
    const CliResult result = CliProcess::run(arguments, 20000);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QStringLiteral("vq742-cli: ") + message + u'\n');
    // Nothing may be printed before the refusal, so the options have to be checked before the
    // command starts its work.
    QCOMPARE(result.out, QString());
    // Looked for in the test's own working directory, as the rows use bare names. A leftover a.csv
    // or x there would make the rows fail whatever the program does.
    QVERIFY(!QFileInfo::exists(QStringLiteral("a.csv")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("x")));
}

// The options each command's help must list, in the order it must list them. A new option has to
// be added here at its place, or the row fails.
void CliEndToEndTest::helpOfEachCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("options");
    // The options of commands that talk to a controller, kept together because the help lists them
    // as one block.
    const QStringList line{"--station", "--port",    "--settings",
                           "--timeout", "--retries", "--trace"};
    // Accepted by each command in the table and listed last, so they are appended to every row.
    const QStringList every{"--help", "--version", "--config"};
    QTest::newRow("ports") << "ports" << QStringList{"--format"} + every;
    QTest::newRow("scan") << "scan"
                          << QStringList{"--stations", "--scan-timeout"} + line +
                                 QStringList{"--format", "--quiet"} + every;
    QTest::newRow("read") << "read" << line + QStringList{"--format", "--quiet"} + every;
    QTest::newRow("write") << "write" << line + QStringList{"--format"} + every;
    QTest::newRow("backup") << "backup"
                            << QStringList{"--output", "--what", "--patterns"} + line +
                                   QStringList{"--format", "--quiet"} + every;
    QTest::newRow("diff") << "diff"
                          << QStringList{"--live"} + line + QStringList{"--format", "--quiet"} +
                                 every;
    QTest::newRow("restore") << "restore"
                             << QStringList{"--apply"} + line + QStringList{"--format", "--quiet"} +
                                    every;
    QTest::newRow("log") << "log"
                         << QStringList{"--interval",    "--duration",
                                        "--output",      "--plot",
                                        "--mqtt",        "--topic",
                                        "--mqtt-user",   "--mqtt-password-file",
                                        "--mqtt-cafile", "--mqtt-queue",
                                        "--log-format"} +
                                line + QStringList{"--quiet"} + every;
    // plot opens no port, so it takes --station on its own and none of the other line options.
    QTest::newRow("plot") << "plot" << QStringList{"--output", "--size", "--station"} + every;
    QTest::newRow("help") << "help" << every;
}

// "help CMD" and "CMD --help" are one text, within 80 columns, listing what the command takes
// and nothing else.
void CliEndToEndTest::helpOfEachCommand()
{
    QFETCH(QString, command);
    QFETCH(QStringList, options);
    const CliResult help = CliProcess::run({"help", command});
    QCOMPARE(help.exitCode, 0);
    const CliResult asked = CliProcess::run({command, "--help"});
    QCOMPARE(asked.exitCode, 0);
    // Compared character by character, so the two ways of asking must lead to the same text.
    QCOMPARE(asked.out, help.out);
    QVERIFY(help.out.startsWith(QStringLiteral("Usage: vq742-cli ") + command));
    // Checked on each line, so a long option description has to be wrapped and cannot run past the
    // edge of a narrow terminal.
    for (const QString &line : help.out.split(u'\n'))
        QVERIFY2(line.size() <= 80, qPrintable(line));
    // An option line starts with two spaces and then either a short form such as "-o, " or four
    // spaces, which are equally wide, so the long names line up. Options mentioned within a
    // description do not match and are not counted.
    const QRegularExpression optionLine(QStringLiteral("^  (?:-., |    )(--[a-z-]+)"),
                                        QRegularExpression::MultilineOption);
    QStringList listed;
    for (const QRegularExpressionMatch &match : optionLine.globalMatch(help.out))
        listed << match.captured(1);
    // Equality of the lists covers order as well as content: an option too many, one left out or
    // two swapped all fail.
    QCOMPARE(listed, options);
}

// An empty command line is a mistake and exits with 1; the same question asked on purpose exits
// with 0. The last column says which stream carries the text.
void CliEndToEndTest::withoutACommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("onOutput");
    QTest::newRow("nothing") << QStringList{} << 1 << false;
    QTest::newRow("--help") << QStringList{"--help"} << 0 << true;
    QTest::newRow("help") << QStringList{"help"} << 0 << true;
}

// Without a command, the short usage on standard error; asked for, the whole overview on
// standard output. Both within 80 columns.
void CliEndToEndTest::withoutACommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(bool, onOutput);
    const CliResult result = CliProcess::run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    const QString said = onOutput ? result.out : result.err;
    // The stream that is not expected to be used has to be empty, so the usage cannot appear on
    // both.
    QCOMPARE((onOutput ? result.err : result.out), QString());
    QVERIFY2(said.startsWith(QStringLiteral("Usage: vq742-cli COMMAND")), qPrintable(said));
    // The long overview has "Commands:" as a heading alone on its line, and the short usage
    // continues after it with the names. Testing for both forms shows that the right one of the
    // two texts was printed.
    QCOMPARE(said.contains(QStringLiteral("Commands:\n")), onOutput);
    // The short usage names the commands on its own line, as words.
    QCOMPARE(said.contains(QStringLiteral("\nCommands: ports, scan, read,")), !onOutput);
    for (const QString &line : said.split(u'\n'))
        QVERIFY2(line.size() <= 80, qPrintable(line));
}

// Each row gives the same run twice, from a settings file and typed in full. A row with a file
// name compares backup files as well, the others only what is printed.
void CliEndToEndTest::settingsFileIsTheCommandLine_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("withFile");
    QTest::addColumn<QStringList>("commandLine");
    QTest::addColumn<QString>("file");
    // "LINK" is the simulator's port.
    QTest::newRow("backup") << QByteArray("# chamber B\n[vq742-cli]\nport = LINK\n; the first\n"
                                          "station = 1\n\nwhat = rup, rtd\noutput = @b2.csv\n"
                                          "quiet = true\r\nformat=csv\n")
                            << QStringList{"backup"}
                            << QStringList{"backup", "--port", "LINK",     "--station",
                                           "1",      "--what", "rup, rtd", "-o",
                                           "@b.csv", "-q",     "--format", "csv"}
                            << "b.csv";
    // The default format is not the one asked for, so a settings file that was ignored would show
    // up as different output.
    QTest::newRow("read") << QByteArray("port = LINK\nformat = json\ntimeout = 500\n")
                          << QStringList{"read", "rpd", "3"}
                          << QStringList{"read",     "rpd",  "3",         "--port", "LINK",
                                         "--format", "json", "--timeout", "500"}
                          << "";
    // The command line's own win, flags set false are not set.
    QTest::newRow("command line wins")
        << QByteArray("port = LINK\nstation = 7\nformat = text\nquiet = false\n")
        << QStringList{"read", "rrp", "--station", "1", "--format", "csv"}
        << QStringList{"read", "rrp", "--port", "LINK", "--format", "csv"} << "";
}

// A run from the settings file is the run of the same command line.
void CliEndToEndTest::settingsFileIsTheCommandLine()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, withFile);
    QFETCH(QStringList, commandLine);
    QFETCH(QString, file);
    QVERIFY(startSimulator({}));
    // The link's path and the folder are known only now, so the marks in the table are filled in
    // here. Every @ in the settings is replaced, not only one at the start of a word as inFolder
    // does.
    settings.replace("LINK", m_sim->linkPath().toUtf8())
        .replace("@", m_folder->path().toUtf8() + '/');
    QFile ini(m_folder->filePath(QStringLiteral("vq742-cli.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(settings);
    // Closed before the program runs, so that the buffered text is on disk when the program reads
    // it.
    ini.close();
    const CliResult fromFile = CliProcess::run(withFile + QStringList{"--config", ini.fileName()});
    QVERIFY2(fromFile.exitCode == 0, qPrintable(fromFile.err));
    commandLine.replaceInStrings(QStringLiteral("LINK"), m_sim->linkPath());
    const CliResult typed = CliProcess::run(inFolder(commandLine));
    QVERIFY2(typed.exitCode == 0, qPrintable(typed.err));
    QCOMPARE(fromFile.err, typed.err);
    if (file.isEmpty()) {
        // Two runs that both printed nothing would compare equal, so the typed run must have
        // produced output.
        QVERIFY(!typed.out.isEmpty());
        QCOMPARE(fromFile.out, typed.out);
        return;
    }
    // The same backup but its date, in a file of the name the settings gave; the seconds it
    // took left out.
    const QRegularExpression seconds(QStringLiteral(",[0-9.]+\r\n"));
    QCOMPARE(QString(fromFile.out).replace(seconds, QStringLiteral("\n")),
             QString(typed.out)
                 .replace(seconds, QStringLiteral("\n"))
                 .replace(QStringLiteral("b.csv"), QStringLiteral("b2.csv")));
    // Returns a backup's lines without the one that holds its date. A file that cannot be opened
    // gives an empty list.
    auto rows = [this](const char *name) {
        QFile backup(m_folder->filePath(QLatin1String(name)));
        QList<QByteArray> lines;
        if (backup.open(QIODevice::ReadOnly))
            lines = backup.readAll().split('\n');
        lines.removeIf([](const QByteArray &line) { return line.startsWith("meta,,,,date,"); });
        return lines;
    };
    // Guards against comparing two empty lists. For 2.20 the reads earlier expect 512 rup
    // registers and 111 texts, 623 rows in all, so more than 600 lines also shows that both kinds
    // were saved.
    QVERIFY(rows("b.csv").size() > 600);
    QCOMPARE(rows("b2.csv"), rows("b.csv"));
}

// Settings the program must refuse and the line it must print. INI, FOLDER and MISSING at the
// start of a message are marks for a path the test fills in, and the number after INI is the line
// in the settings file.
void CliEndToEndTest::settingsFileRefused_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QStringList read{"read", "who"};
    QTest::newRow("unknown key") << QByteArray("# x\nstatoin = 1\n") << read
                                 << "INI:2: unknown key \"statoin\"";
    QTest::newRow("key the command does not take")
        << QByteArray("port = COM1\n") << QStringList{"ports"}
        << "INI:1: command ports takes no option port";
    QTest::newRow("another command's key") << QByteArray("\n\ninterval = 1s\n") << read
                                           << "INI:3: command read takes no option interval";
    QTest::newRow("value not a number")
        << QByteArray("timeout = 1s\n") << read << "INI:1: timeout: \"1s\" is not a whole number";
    QTest::newRow("bad station list") << QByteArray("[vq742-cli]\nstation = 1-x\n") << read
                                      << "INI:2: station: \"x\" is not a whole number";
    QTest::newRow("duration without unit")
        << QByteArray("interval = 500\n") << QStringList{"log", "-o", "a.csv"}
        << "INI:1: interval 500: not a length of time such as 1s or 500ms";
    QTest::newRow("key twice") << QByteArray("station = 1\nformat = csv\nstation = 2\n") << read
                               << "INI:3: station given twice (line 1)";
    QTest::newRow("flag not true or false")
        << QByteArray("quiet = yes\n") << read << "INI:1: quiet = yes: a flag is true or false";
    QTest::newRow("no value") << QByteArray("station =\n") << read << "INI:1: station has no value";
    QTest::newRow("not key = value")
        << QByteArray("station 1\n") << read << "INI:1: \"station 1\" is not key = value";
    QTest::newRow("another section") << QByteArray("[serial]\nport = COM2\n") << read
                                     << "INI:1: section [serial]: the only section is [vq742-cli]";
    QTest::newRow("a settings file in it")
        << QByteArray("config = other.ini\n") << read << "INI:1: config is not a setting";
    QTest::newRow("- for a file") << QByteArray("mqtt = mqtts://h\nmqtt-cafile = -\n")
                                  << QStringList{"log", "-o", "a.csv"}
                                  << "INI:2: mqtt-cafile takes a file, not -";
    // The byte 0xFF cannot occur in UTF-8, so the text is refused as a whole and the message has
    // no line number.
    QTest::newRow("not UTF-8") << QByteArray("topic = \xff\n") << QStringList{"log", "-o", "a.csv"}
                               << "INI: not UTF-8 text";
    // The repeated option on the command line stays refused.
    QTest::newRow("twice on the command line")
        << QByteArray("station = 1\n")
        << QStringList{"read", "who", "--format", "csv", "--format", "csv"}
        << "option --format given twice";
    // 64 * 1024 + 1 = 65537 bytes, one over the limit. A line that starts with # is a comment, so
    // nothing but the size can be the reason for refusing it.
    QTest::newRow("too large") << QByteArray(64 * 1024 + 1, '#') << read
                               << "INI: larger than 65536 bytes";
    QTest::newRow("folder") << QByteArray() << read << "FOLDER: not a regular file";
    QTest::newRow("missing") << QByteArray() << read << "MISSING: no such file";
}

// One line, exit status 1, before the port opens: the port named does not exist.
void CliEndToEndTest::settingsFileRefused()
{
    // Writes the settings to a new folder, runs the command with --config pointing there and
    // compares the whole error output.
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("vq742-cli.ini"));
    if (message.startsWith(QLatin1String("FOLDER")))
        path = folder.path();
    else if (message.startsWith(QLatin1String("MISSING")))
        path = folder.filePath(QStringLiteral("none.ini"));
    QFile ini(path);
    // The folder and the missing file have no settings. They must not be opened for writing: that
    // would create the file that has to be missing.
    if (!settings.isEmpty()) {
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(settings);
        ini.close();
    }
    // Only a mark at the very beginning is replaced. The row about an option given twice has none
    // and keeps its message.
    message.replace(QRegularExpression(QStringLiteral("^(INI|FOLDER|MISSING)")), path);
    arguments << QStringLiteral("--config") << path;
    // ports does not take --port and would be refused for that, hiding the message about the
    // settings. The other commands get a path that names nothing, so opening it first would give a
    // different error.
    if (arguments.first() != QLatin1String("ports"))
        arguments << QStringLiteral("--port") << folder.filePath(QStringLiteral("COM9"));
    const CliResult result = CliProcess::run(arguments, 20000);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QStringLiteral("vq742-cli: ") + message + u'\n');
    QVERIFY(!QFileInfo::exists(QStringLiteral("a.csv")));
}

// Besides a normal exchange, two rows have a reply cut short: once in the read itself and once in
// the identification before it. The last column counts the trace lines that must carry the note
// about no reply.
void CliEndToEndTest::traceShowsEachFrame_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("cutShort");
    QTest::newRow("read who") << QStringList{} << QStringList{"read", "who"} << 0;
    // What came before the silence, and the request sent again.
    QTest::newRow("cut reply retried")
        << QStringList{"once RPD cut 10"}
        << QStringList{"read", "rpd", "3", "1", "--timeout", "200"} << 1;
    QTest::newRow("cut identification retried")
        << QStringList{"once WHO cut 20"} << QStringList{"read", "rrp", "1", "--timeout", "200"}
        << 1;
}

// --trace: one line for each frame sent and each received, as the simulator logged them, and
// standard output as without it.
void CliEndToEndTest::traceShowsEachFrame()
{
    QFETCH(QStringList, faults);
    QFETCH(QStringList, arguments);
    QFETCH(int, cutShort);
    QVERIFY(startSimulator({}));
    QVERIFY(m_sim->setFaults(faults));
    // The trace goes to standard error, so each line there must be a trace line and standard
    // output stays free for the result.
    const CliResult traced = CliProcess::run(arguments + link() + QStringList{"--trace"});
    QVERIFY2(traced.exitCode == 0, qPrintable(traced.err));
    // The simulator's frames, each "> hex" or "< hex", in the order of its log.
    QStringList expected;
    // Read before the second run below, which uses the same simulator and would add its own frames
    // to this log.
    QFile log(m_log);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // RX is what the simulator received, so it becomes ">" for a frame the program sent, and TX
    // becomes "<". The hexadecimal is put in lower case, as the trace prints it.
    const QRegularExpression logged(QStringLiteral("^vq742-sim: (RX|TX) \\d+ bytes: (.*)$"));
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QRegularExpressionMatch match = logged.match(QString::fromLatin1(line));
        if (match.hasMatch())
            expected << (match.captured(1) == QLatin1String("RX") ? QStringLiteral("> ")
                                                                  : QStringLiteral("< ")) +
                            match.captured(2).toLower();
    }
    // A trace line has the time, the direction and bytes, a bar, then the bytes as printable
    // characters. The text part matches as little as it can, so the optional note at the end is
    // captured apart. The 200 ms in it comes from the --timeout of the rows with a cut reply.
    const QRegularExpression traceLine(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ([<>] [0-9a-f ]+) \\| ([ -~]+?)"
                       "( \\(no reply within 200 ms\\))?$"));
    QStringList frames;
    int cut = 0;
    for (const QString &line : traced.err.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = traceLine.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // The direction and its space are cut off first; fromHex passes over the spaces between
        // the bytes. Each byte has to show as one printable character, so 10 bytes need a text of
        // 10 characters.
        const QByteArray bytes = QByteArray::fromHex(match.captured(1).mid(2).toLatin1());
        QCOMPARE(match.captured(2).size(), bytes.size());
        frames << match.captured(1);
        // Adds 1 for a line with the note and 0 otherwise.
        cut += match.hasCaptured(3);
    }
    // Contents and order both count, so a frame left out, repeated or traced too late fails here,
    // and so does a retry that was not shown.
    QCOMPARE(frames, expected);
    QCOMPARE(cut, cutShort);
    // The second run has no faults, so the comparison shows that neither the trace nor the retry
    // changed the result.
    QVERIFY(m_sim->clearFaults());
    const CliResult plain = CliProcess::run(arguments + link());
    QCOMPARE(traced.out, plain.out);
}

// One row per command, with the words that may follow it. help is followed by the commands
// themselves, read and write by their kinds, and the others have no fixed first word, so their
// list is empty.
void CliEndToEndTest::completesFromTheTable_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("firstWords");
    const QStringList commands{"ports", "scan",    "read", "write", "backup",
                               "diff",  "restore", "log",  "plot",  "help"};
    for (const QString &command : commands)
        QTest::newRow(qPrintable(command))
            << command
            << (command == QLatin1String("read")
                    ? QStringList{"who", "rcv", "rrp", "rup", "rpd", "rsd", "rtd", "rcs"}
                : command == QLatin1String("write") ? QStringList{"wrp", "wup", "wpd", "wsd", "wtd"}
                : command == QLatin1String("help")  ? commands
                                                    : QStringList{});
}

// The script "vq742-cli completion bash" writes, sourced by bash: each option the command's
// help lists completes from its beginning, a file option's value is a file, the first
// argument is one of the command's words, and the commands complete.
void CliEndToEndTest::completesFromTheTable()
{
    QFETCH(QString, command);
    QFETCH(QStringList, firstWords);
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty())
        QSKIP("bash is not installed");
    // The script is taken from the program itself, so the test covers what a user would install.
    const CliResult script = CliProcess::run({"completion", "bash"});
    QCOMPARE(script.exitCode, 0);
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("vq742-cli.bash")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script.outBytes);
    file.close();
    // An empty file for the shell to offer where an option takes a file name. It has to be in the
    // folder the shell runs in.
    QFile sample(folder.filePath(QStringLiteral("sample.csv")));
    QVERIFY(sample.open(QIODevice::WriteOnly));
    sample.close();

    const CliResult help = CliProcess::run({"help", command});
    QCOMPARE(help.exitCode, 0);
    // Each case: the words before the one completed, that word, and what must be offered.
    struct Case
    {
        QString words;
        QString word;
        QStringList offered;
    };
    QList<Case> cases;
    // Reads the options out of the help text: the short form if there is one, the long name, and
    // the word standing for its value. The cases therefore follow the help, and an option added
    // there is tested without a change here.
    const QRegularExpression optionLine(
        QStringLiteral("^  (?:(-.), |    )(--[a-z-]+)(?: ([A-Za-z.|]+))?"),
        QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch &match : optionLine.globalMatch(help.out)) {
        const QString name = match.captured(2);
        // The first four characters are what the user has typed, for example "--st" for --station.
        // Other options may begin alike, so the name only has to be among those offered.
        cases.append({command, name.left(4), {name}});
        if (match.hasCaptured(1))
            cases.append({command, match.captured(1), {match.captured(1)}});
        if (match.captured(3).contains(QLatin1String("FILE")))
            cases.append({command + u' ' + name, QString(), {QStringLiteral("sample.csv")}});
    }
    // Three is the least that can be right, since --help, --version and --config are listed for
    // each command. Fewer would mean the expression no longer fits the help text.
    QVERIFY(cases.size() >= 3);
    if (!firstWords.isEmpty())
        cases.append({command, QString(), firstWords});
    // Completes the command itself from two letters. "re" fits both read and restore, so again the
    // expected word need only be among the offers.
    cases.append({QString(), command.left(2), {command}});
    // Calls the completion function as bash would. For read with nothing typed after it,
    // COMP_WORDS is (vq742-cli read '') and COMP_CWORD is 3 - 1 = 2; the quotes keep the empty
    // word as an element, without which the index would point at "read". echo puts each case's
    // offers on one line.
    QString calls = QStringLiteral("source vq742-cli.bash\n");
    for (const Case &one : cases)
        calls += QStringLiteral("COMP_WORDS=(vq742-cli %1 '%2'); COMP_CWORD=$((${#COMP_WORDS[@]} - "
                                "1)); _vq742_cli; echo \"${COMPREPLY[*]}\"\n")
                     .arg(one.words, one.word);
    QProcess shell;
    ChildProcess::diesWithTest(shell);
    // The script is sourced by its bare name and file names are completed from the current folder,
    // so the shell has to start in this one.
    shell.setWorkingDirectory(folder.path());
    shell.start(bash, {"--norc", "-c", calls});
    QVERIFY(shell.waitForFinished(30000));
    // Checked before the replies: an error in the script would otherwise appear only as missing
    // offers.
    QCOMPARE(QString::fromUtf8(shell.readAllStandardError()), QString());
    // One line for each case, empty when nothing was offered.
    QStringList replies = QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n');
    // The output ends in a newline, so the split leaves one empty string at the end. Just that one
    // is removed, because an empty line before it is a real reply: "a\n\n" splits into three parts
    // and two replies remain.
    if (!replies.isEmpty() && replies.last().isEmpty())
        replies.removeLast();
    // Has to hold before the loop, which uses the same index for both lists.
    QCOMPARE(replies.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QStringList offered = replies[i].split(u' ');
        for (const QString &word : cases[i].offered)
            QVERIFY2(
                offered.contains(word),
                qPrintable(
                    QStringLiteral("%1 %2: %3").arg(cases[i].words, cases[i].word, replies[i])));
        // With nothing typed right after a command the offers must be exactly the expected words,
        // in order. A case whose words contain a space asks for an option's file, where other
        // files in the folder may be offered too.
        if (cases[i].word.isEmpty() && !cases[i].words.contains(u' '))
            QCOMPARE(offered, cases[i].offered);
    }
}

// Gives a main with a QCoreApplication, which is enough for running processes and needs no
// display. The include after it brings in the code moc generates for a Q_OBJECT class defined in a
// source file.
QTEST_GUILESS_MAIN(CliEndToEndTest)
#include "CliEndToEndTest.moc"
