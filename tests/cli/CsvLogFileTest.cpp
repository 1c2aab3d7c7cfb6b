/*
 * Drives the CSV log against real files in a temporary folder and compares the bytes on disk with
 * text put together from logCsvHeader and logCsvLine, so what is checked is where and when bytes
 * land, not how a cell is formatted. The later tests turn a file name with % conversions into the
 * name for one instant and check the wording of a refusal. Each test that touches the disk has its
 * own folder, so no file passes from one to the next. Rows are failed ones with fixed times, which
 * keeps the expected bytes the same on every run.
 */
#include "logging/CsvLogFile.h"
#include "logging/LogFileName.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <time.h>

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test: it
// fills the table for the slot of the same name, which then runs once for each row.
class CsvLogFileTest : public QObject
{
    Q_OBJECT
private slots:
    void newFileGetsTheHeaderOnce();
    void existingFileIsAppendedToNeverTruncated();
    void eachRowIsOnDiskAsItIsWritten();
    void rowCutShortByACrashIsEnded();
    void folderThatDoesNotExistIsAnError();
    void fileNoLongerAtThePathIsFollowed_data();
    void fileNoLongerAtThePathIsFollowed();
    void reopenOfTheSameFileGoesOnInIt();
    void firstRowOpensAFileNotOpenedYet();
    void nameForATime_data();
    void nameForATime();
    void patternRefused_data();
    void patternRefused();
};

namespace {
// Given in UTC so that the machine's zone does not matter. nameForATime depends on this instant:
// its expected names are worked out from 08:00 UTC on this day.
const QDateTime When = QDateTime(QDate(2026, 12, 25), QTime(8, 0), Qt::UTC);

// A file that is missing reads the same as an empty one. fileNoLongerAtThePathIsFollowed uses
// this: where nothing was moved aside, the old name is expected to give no bytes.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. The bytes are flushed when `file` goes out of scope, so they
// are on disk before the caller opens the log. A failed QVERIFY returns from this helper only; the
// calling test runs on, marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray line(const LogRow &row)
{
    return logCsvLine(row).toUtf8() + '\n';
}
} // namespace

void CsvLogFileTest::newFileGetsTheHeaderOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    const LogRow first = failedRow(When, 1, LogStatus::NoReply);
    const LogRow second = failedRow(When.addSecs(1), 1, LogStatus::PortLost);
    {
        // The log is destroyed at the end of this block, and the next block opens the same path
        // with a new object, as a second run of the program would.
        CsvLogFile log(path);
        QVERIFY(log.open());
        QVERIFY(log.append(first));
    }
    {
        CsvLogFile log(path);
        QVERIFY(log.open());
        QVERIFY(log.append(second));
    }
    QCOMPARE(contents(path), logCsvHeader().toUtf8() + '\n' + line(first) + line(second));
    // An empty file, made by hand or left by a run that never wrote, counts as new.
    const QString empty = dir.filePath("empty.csv");
    writeFile(empty, {});
    CsvLogFile log(empty);
    QVERIFY(log.open());
    // Nothing has been appended yet: the header is written by open() itself.
    QCOMPARE(contents(empty), logCsvHeader().toUtf8() + '\n');
}

void CsvLogFileTest::existingFileIsAppendedToNeverTruncated()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    // Text that is no CSV at all, without a header. The log must leave it alone and must not put a
    // header in the middle of the file.
    const QByteArray earlier = "anything the user kept here\nsecond line\n";
    writeFile(path, earlier);
    CsvLogFile log(path);
    QVERIFY(log.open());
    const LogRow row = failedRow(When, 7, LogStatus::NoReply);
    QVERIFY(log.append(row));
    QCOMPARE(contents(path), earlier + line(row));
}

void CsvLogFileTest::eachRowIsOnDiskAsItIsWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    CsvLogFile log(path);
    QVERIFY(log.open());
    QByteArray expected = logCsvHeader().toUtf8() + '\n';
    for (int i = 0; i < 3; ++i) {
        const LogRow row = failedRow(When.addSecs(i), 1, LogStatus::NoReply);
        QVERIFY(log.append(row));
        expected += line(row);
        // Read by another reader while the log is still open: nothing waits in a buffer.
        QCOMPARE(contents(path), expected);
    }
}

void CsvLogFileTest::rowCutShortByACrashIsEnded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    // The last line stops in the middle of a row and has no newline. Appending straight after it
    // would join two rows into one line.
    const QByteArray earlier = logCsvHeader().toUtf8() + "\n2026-12-25T07:59:59.000Z,1,25.0";
    writeFile(path, earlier);
    CsvLogFile log(path);
    QVERIFY(log.open());
    const LogRow row = failedRow(When, 1, LogStatus::NoReply);
    QVERIFY(log.append(row));
    // The cut row stays as it was on a line of its own, and the one byte added before the new row
    // is the newline.
    QCOMPARE(contents(path), earlier + '\n' + line(row));
}

void CsvLogFileTest::folderThatDoesNotExistIsAnError()
{
    QTemporaryDir dir;
    // The temporary folder exists, the folder "missing" in it does not. open() has to fail rather
    // than create it.
    const QString path = dir.filePath("missing/run.csv");
    CsvLogFile log(path);
    QVERIFY(!log.open());
    QVERIFY2(log.errorString().startsWith(path), qPrintable(log.errorString()));
}

// Whatever took the file away from the log, the next row goes to the file at the path, a new
// one beginning with the header; the rows are counted where they went.
void CsvLogFileTest::fileNoLongerAtThePathIsFollowed_data()
{
    QTest::addColumn<QString>("change");
    // `earlier` is what the file at the path holds just before the second row; `moved` is what
    // run.csv.1 holds at the end, empty where nothing was renamed to it. "kept" has no header, and
    // none is expected after it.
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<QByteArray>("moved");
    const QByteArray header = logCsvHeader().toUtf8() + '\n';
    const QByteArray first = header + line(failedRow(When, 1, LogStatus::NoReply));
    QTest::newRow("moved") << "move" << header << first;
    QTest::newRow("deleted") << "delete" << header << QByteArray();
    QTest::newRow("emptied") << "empty" << header << QByteArray();
    // Another file renamed over it is appended to as an existing log is.
    QTest::newRow("replaced by another file") << "replace" << QByteArray("kept\n") << first;
}

void CsvLogFileTest::fileNoLongerAtThePathIsFollowed()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, moved);
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    const QString rotated = dir.filePath("run.csv.1");
    const LogRow first = failedRow(When, 1, LogStatus::NoReply);
    const LogRow second = failedRow(When.addSecs(1), 1, LogStatus::NoReply);
    CsvLogFile log(path);
    QVERIFY(log.open());
    QVERIFY(log.append(first));
    if (change == QLatin1String("delete")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QLatin1String("empty")) {
        // The path still leads to the same file, only its length is now 0. Comparing the file's
        // identity would not show this change, and the row would stand without a header.
        QVERIFY(QFile::resize(path, 0));
    } else {
        // An open file keeps its contents under the new name, so a log that went on writing to
        // what it had open would put the second row in run.csv.1. The comparison with `moved`
        // below catches that.
        QVERIFY(QFile::rename(path, rotated));
        if (change == QLatin1String("replace")) {
            // Written under another name and then renamed into place, so that the path leads to a
            // different file with content of its own. The path is free by now, which QFile::rename
            // needs because it does not overwrite.
            writeFile(dir.filePath("other.csv"), earlier);
            QVERIFY(QFile::rename(dir.filePath("other.csv"), path));
        }
    }
    QVERIFY(log.append(second));
    QCOMPARE(contents(path), earlier + line(second));
    QCOMPARE(contents(rotated), moved);
    // One row went to the old file and one to the new, so the count starts again with the new file
    // and the earlier row moves to rowsBefore().
    QCOMPARE(log.rowsInFile(), 1);
    QCOMPARE(log.rowsBefore(), 1);
    QCOMPARE(log.newFiles(), 1);
    QVERIFY(log.takeNotice().startsWith(path));
    // Taking the notice clears it, so a caller that asks after every row reports a change of file
    // once.
    QVERIFY(log.takeNotice().isEmpty());
}

// As after a SIGHUP with nothing moved: the rows go on in the same file, under its one header.
void CsvLogFileTest::reopenOfTheSameFileGoesOnInIt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    const LogRow first = failedRow(When, 1, LogStatus::NoReply);
    const LogRow second = failedRow(When.addSecs(1), 1, LogStatus::NoReply);
    CsvLogFile log(path);
    QVERIFY(log.open());
    QVERIFY(log.append(first));
    log.reopenBeforeNextRow();
    QVERIFY(log.append(second));
    QCOMPARE(contents(path), logCsvHeader().toUtf8() + '\n' + line(first) + line(second));
    // The count runs on to 2 and nothing is reported, because the path still leads to the file
    // already in use.
    QCOMPARE(log.rowsInFile(), 2);
    QCOMPARE(log.newFiles(), 0);
    QVERIFY(log.takeNotice().isEmpty());
}

// The next file of a pattern is opened by its first row, and is no file moved under the log.
void CsvLogFileTest::firstRowOpensAFileNotOpenedYet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run-2026-12-26.csv");
    const LogRow row = failedRow(When, 1, LogStatus::NoReply);
    CsvLogFile log(path);
    // append() without open() before it: the row opens the file and the header goes ahead of it.
    QVERIFY(log.append(row));
    QCOMPARE(log.takeNotice(), QString());
    QCOMPARE(log.newFiles(), 0);
    QCOMPARE(log.rowsInFile(), 1);
    QCOMPARE(contents(path), logCsvHeader().toUtf8() + '\n' + line(row));
}

void CsvLogFileTest::nameForATime_data()
{
    QTest::addColumn<QString>("text");
    // POSIX zone strings count hours west of UTC, so the sign is the reverse of the usual one:
    // "XXX-17" is 17 hours ahead, 08:00 becoming 01:00 on the 26th, and "XXX+08:30" is behind,
    // giving 23:30 on the 24th.
    QTest::addColumn<QByteArray>("timeZone");
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<QString>("name");
    // When is 08:00 UTC on 25 December 2026.
    QTest::newRow("plain name") << "run.csv" << QByteArray("UTC0") << false << "run.csv";
    QTest::newRow("a file a day") << "run-%Y-%m-%d.csv" << QByteArray("UTC0") << true
                                  << "run-2026-12-25.csv";
    QTest::newRow("local time east of UTC, the next day already")
        << "run-%F-%H.csv" << QByteArray("XXX-17") << true << "run-2026-12-26-01.csv";
    QTest::newRow("local time west of UTC, the day before")
        << "run-%F_%H%M%S.csv" << QByteArray("XXX+08:30") << true << "run-2026-12-24_233000.csv";
    // 2026 has 365 days and six follow 25 December, so it is day 359.
    QTest::newRow("day of the year") << "%y-%j.csv" << QByteArray("UTC0") << true << "26-359.csv";
    QTest::newRow("a percent sign")
        << "100%%-%d.csv" << QByteArray("UTC0") << true << "100%-25.csv";
}

void CsvLogFileTest::nameForATime()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, timeZone);
    QFETCH(bool, pattern);
    QFETCH(QString, name);
    // TZ belongs to the whole process, and the C library takes up a change for certain only when
    // tzset() is called, hence the call after each qputenv.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", timeZone);
    ::tzset();
    QString error;
    const std::optional<LogFileName> parsed = LogFileName::parse(text, &error);
    QVERIFY2(parsed, qPrintable(error));
    const QString made = parsed->at(
        std::chrono::system_clock::time_point(std::chrono::milliseconds(When.toMSecsSinceEpoch())));
    // Put back ahead of the two comparisons, since a comparison that fails leaves the function at
    // once.
    qputenv("TZ", saved);
    ::tzset();
    QCOMPARE(parsed->isPattern(), pattern);
    QCOMPARE(made, name);
}

void CsvLogFileTest::patternRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said");
    // The end of the message is the same for every refusal: it lists what is accepted. The part
    // before it names the option, the whole text and the conversion refused.
    const QString taken =
        QStringLiteral("is not one of the patterns %Y %m %d %H %M %S %j %y %F %%");
    QTest::newRow("unknown conversion") << "run-%Q.csv"
                                        << "-o run-%Q.csv: %Q " + taken;
    // Names that differ by the locale's language would not sort or be found again.
    QTest::newRow("the month's name") << "run-%b.csv"
                                      << "-o run-%b.csv: %b " + taken;
    // No letter follows the last percent sign, so the message names "%" alone.
    QTest::newRow("a percent sign at the end") << "run-%"
                                               << "-o run-%: % " + taken;
}

void CsvLogFileTest::patternRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, said);
    QString error;
    QVERIFY(!LogFileName::parse(text, &error));
    QCOMPARE(error, said);
}

// A main function with a QCoreApplication, so no display is needed. The .moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(CsvLogFileTest)
#include "CsvLogFileTest.moc"
