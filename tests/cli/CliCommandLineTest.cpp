/*
 * Feeds tables of typed input to the command-line parser, the number list parser, the serial port
 * and settings checks, and the CSV writer and reader, and compares the results with the expected
 * ones. Qt Test runs each slot once for every row that the slot of the same name ending in _data
 * has added. The rows carry both the input and the expected outcome, so a new case normally needs
 * only a new row. Refused input is tested as closely as accepted input, in most tables by the
 * wording of the error.
 */
#include "backup/CsvReader.h"
#include "backup/OutputTable.h"
#include "cli/CommandLine.h"
#include "cli/CommonOptions.h"
#include "station/NumberList.h"

#include <QTest>

// How vq742-cli reads what a technician types: options on either side of the command, station
// and pattern lists, line settings, and CSV fields that survive a spreadsheet.
class CliCommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds the table by name: the _data slot must be called exactly like its test plus
    // "_data", or the test runs without rows and its QFETCH calls fail.
    void readsWords_data();
    void readsWords();
    void refusesWords_data();
    void refusesWords();
    void numberLists_data();
    void numberLists();
    void portsAndSettings_data();
    void portsAndSettings();
    void csvFields_data();
    void csvFields();
};

void CliCommandLineTest::readsWords_data()
{
    // Values are streamed into a row in the order the columns are added here, and their types must
    // match. That is why the lists are spelled out as QStringList.
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("port");
    QTest::newRow("options after")
        << QStringList{"read", "rpd", "5", "--station", "3", "--port", "COM2"} << "read"
        << QStringList{"rpd", "5"} << "3"
        << "COM2";
    // Covers both ways to give a value: joined with "=" as in --station=3, and as the next word as
    // in --port COM2.
    QTest::newRow("options before")
        << QStringList{"--station=3", "--port", "COM2", "read", "rpd", "5"} << "read"
        << QStringList{"rpd", "5"} << "3"
        << "COM2";
    // A command's own option may stand before the command too.
    QTest::newRow("own option before")
        << QStringList{"--stations", "1-5", "scan"} << "scan" << QStringList{} << ""
        << "";
    // A negative engineering value is an argument, not an option.
    QTest::newRow("negative value") << QStringList{"write", "wsd", "1", "2", "1", "-40.5"}
                                    << "write" << QStringList{"wsd", "1", "2", "1", "-40.5"} << ""
                                    << "";
    // The "--" itself is dropped. "--station" after it becomes a plain argument, so the station
    // option stays empty and no missing value is reported.
    QTest::newRow("-- ends options") << QStringList{"write", "wtd", "1", "--", "--station"}
                                     << "write" << QStringList{"wtd", "1", "--station"} << ""
                                     << "";
}

void CliCommandLineTest::readsWords()
{
    QFETCH(QStringList, words);
    QFETCH(QString, command);
    QFETCH(QStringList, arguments);
    QFETCH(QString, station);
    QFETCH(QString, port);
    QString error;
    const std::optional<CommandLine> line = CommandLine::parse(words, &error);
    // QVERIFY2 leaves the test on failure, so the lines below never dereference an empty result.
    // The parser's own message is shown as the reason.
    QVERIFY2(line, qPrintable(error));
    QVERIFY(line->command());
    QCOMPARE(QLatin1String(line->command()->name), command);
    QCOMPARE(line->arguments(), arguments);
    // An option that was not typed must read as empty text. QString compares null and empty as
    // equal, so this does not tell the two apart.
    QCOMPARE(line->value("station"), station);
    QCOMPARE(line->value("port"), port);
}

void CliCommandLineTest::refusesWords_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown command") << QStringList{"reed", "who"} << "unknown command \"reed\"";
    QTest::newRow("unknown option")
        << QStringList{"read", "who", "--stattion", "1"} << "unknown option \"--stattion\"";
    // The words end right after --station, so there is nothing left to take as its value.
    QTest::newRow("value missing")
        << QStringList{"read", "who", "--station"} << "option --station needs a value";
    QTest::newRow("flag with value")
        << QStringList{"read", "who", "--quiet=yes"} << "option --quiet takes no value";
    // The option is known but belongs to a different command, so the message differs from the one
    // for a misspelt option.
    QTest::newRow("another command's option") << QStringList{"read", "who", "--scan-timeout", "5"}
                                              << "command read takes no option --scan-timeout";
}

void CliCommandLineTest::refusesWords()
{
    QFETCH(QStringList, words);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!CommandLine::parse(words, &error));
    // Only the start of the message is fixed, so the parser may add a hint after it without
    // breaking these rows.
    QVERIFY2(error.startsWith(reason), qPrintable(error));
}

void CliCommandLineTest::numberLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("reason");
    QTest::newRow("one") << "7" << QList<int>{7} << "";
    QTest::newRow("list and range") << "1,4,10-12" << QList<int>{1, 4, 10, 11, 12} << "";
    // Numbers stay in typed order and a repeat is dropped: 5, then 1-3 gives 1, 2, 3, and the
    // final 2 is already there, leaving 5, 1, 2, 3.
    QTest::newRow("order kept, once each") << "5,1-3,2" << QList<int>{5, 1, 2, 3} << "";
    QTest::newRow("spaces") << " 1 , 3 - 4 " << QList<int>{1, 3, 4} << "";
    QTest::newRow("whole bus") << "999" << QList<int>{999} << "";
    QTest::newRow("zero") << "0" << QList<int>{} << "0 is out of range (1 ~ 999)";
    // One bad end refuses the whole list; the valid numbers from 1 to 999 are not returned.
    QTest::newRow("above") << "1-1000" << QList<int>{} << "1000 is out of range (1 ~ 999)";
    QTest::newRow("backwards") << "20-10" << QList<int>{} << "the range 20-10 runs backwards";
    QTest::newRow("not a number") << "1,x" << QList<int>{} << "\"x\" is not a whole number";
    QTest::newRow("empty part") << "1,,2" << QList<int>{} << "\"\" is not a whole number";
    QTest::newRow("fraction") << "1.5" << QList<int>{} << "\"1.5\" is not a whole number";
    QTest::newRow("empty") << "" << QList<int>{} << "the list is empty";
}

void CliCommandLineTest::numberLists()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, numbers);
    QFETCH(QString, reason);
    QString error;
    // The limits 1 and 999 reappear in the expected "(1 ~ 999)" texts, so change them together.
    const std::optional<QList<int>> parsed = parseNumberList(text, 1, 999, &error);
    // An empty reason marks a row that must parse. In the other rows the numbers column is not
    // checked.
    if (reason.isEmpty()) {
        QVERIFY2(parsed, qPrintable(error));
        QCOMPARE(*parsed, numbers);
    } else {
        QVERIFY(!parsed);
        // The whole message is compared here, so any rewording in the parser must be repeated in
        // the table.
        QCOMPARE(error, reason);
    }
}

void CliCommandLineTest::portsAndSettings_data()
{
    // Each row tests a port name and a settings text that have nothing to do with each other; they
    // share a row only to save space. A comNumber of 0 means that no COM number is found.
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("comNumber");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("settingsValid");
    QTest::newRow("COM3") << "COM3" << 3 << "115200,N,8,1" << true;
    QTest::newRow("com12, even parity") << "com12" << 12 << "9600,E,7,2" << true;
    QTest::newRow("bare number, 1.5 stop bits") << "4" << 4 << "19200,O,8,1.5" << true;
    QTest::newRow("device path") << "/dev/ttyUSB0" << 0 << "115200,N,8,1" << true;
    QTest::newRow("COM0 is a path, bad parity") << "COM0" << 0 << "115200,X,8,1" << false;
    QTest::newRow("missing part") << "COM1" << 1 << "115200,N,8" << false;
    QTest::newRow("nine data bits") << "COM1" << 1 << "115200,N,9,1" << false;
    // The highest COM number accepted in this table. Spaces and tabs around a part are ignored,
    // and the parity letter may be lower case.
    QTest::newRow("COM999, spaces around each part")
        << "COM999" << 999 << " 9600 , n ,\t8 , 2 " << true;
    // One past COM999 gives no number, while a baud rate of seven digits still passes; the row
    // with eight digits below is refused.
    QTest::newRow("COM1000, seven-digit baud") << "COM1000" << 0 << "1000000,S,5,1" << true;
    QTest::newRow("leading zeros") << "COM01" << 0 << "09600,N,8,1" << false;
    QTest::newRow("two-digit baud, trailing text") << "COM1x" << 0 << "96,N,8,1" << false;
    QTest::newRow("eight-digit baud, no number") << "COM" << 0 << "10000000,N,8,1" << false;
    QTest::newRow("stop bits 1.0") << "COM2" << 2 << "9600,N,8,1.0" << false;
    QTest::newRow("two parity letters") << "COM2" << 2 << "9600,NE,8,1" << false;
    QTest::newRow("five parts") << "COM2" << 2 << "9600,N,8,1,1" << false;
    // The no-break space is refused although a plain space or tab in the same place would pass.
    QTest::newRow("non-ASCII space") << "COM2" << 2 << "9600,N,8,1\u00a0" << false;
}

void CliCommandLineTest::portsAndSettings()
{
    QFETCH(QString, port);
    QFETCH(int, comNumber);
    QFETCH(QString, settings);
    QFETCH(bool, settingsValid);
    // Folds "no number" into 0, which is unambiguous because COM0 is itself expected to give no
    // number.
    QCOMPARE(comPortNumber(port).value_or(0), comNumber);
    QCOMPARE(validCommSettings(settings), settingsValid);
}

void CliCommandLineTest::csvFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Run/Stop"
                           << "Run/Stop";
    QTest::newRow("comma") << "115200,N,8,1"
                           << "\"115200,N,8,1\"";
    // A quote inside the text is doubled and the whole field is wrapped in quotes: say "hi"
    // becomes "say ""hi""".
    QTest::newRow("quote") << "say \"hi\""
                           << "\"say \"\"hi\"\"\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\"";
    QTest::newRow("leading space") << " x"
                                   << "\" x\"";
    // Empty text stays empty and gets no quotes, so it is written as nothing between two commas.
    QTest::newRow("empty") << ""
                           << "";
}

void CliCommandLineTest::csvFields()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(csvField(text), field);
    // And read back to the same text, between two other fields, as a backup file holds it.
    const QByteArray line = "before," + field.toUtf8() + ",after\r\n";
    // The neighbouring fields show that a comma, quote or line feed inside the quoted field
    // neither splits it nor spills into the next one.
    CsvReader reader(line);
    CsvRecord record;
    QCOMPARE(reader.next(&record), CsvReader::Result::Record);
    // The reader returns raw bytes, hence the UTF-8 conversion. The extra parentheses keep the
    // commas in the braces from being taken as macro argument separators.
    QCOMPARE(record.fields, (QList<QByteArray>{"before", text.toUtf8(), "after"}));
    // The closing CR LF must end the record without producing an empty one after it.
    QCOMPARE(reader.next(&record), CsvReader::Result::End);
}

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(CliCommandLineTest)
#include "CliCommandLineTest.moc"
