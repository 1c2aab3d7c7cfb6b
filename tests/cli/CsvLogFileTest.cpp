/*
 * Checks the bytes a CSV log leaves on disk for a new, empty, filled, cut-short or unreachable
 * file. Each test works in its own temporary folder and compares the whole file with text built
 * from logCsvHeader() and logCsvLine(), so the row format itself is left to other tests. Rows come
 * from failedRow(), which needs no controller reply.
 */
#include "cli/CsvLogFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class CsvLogFileTest : public QObject
{
    Q_OBJECT
private slots:
    void newFileGetsTheHeaderOnce();
    void existingFileIsAppendedToNeverTruncated();
    void eachRowIsOnDiskAsItIsWritten();
    void rowCutShortByACrashIsEnded();
    void folderThatDoesNotExistIsAnError();
};

namespace {
const QDateTime When = QDateTime(QDate(2026, 12, 25), QTime(8, 0), Qt::UTC);

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Closing at the end of this function puts the bytes on disk before a log opens the file. A
    // failed QVERIFY leaves just this helper, not the test that called it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray line(const LogRow &row)
{
    // logCsvLine() gives no line end, so the single '\n' of the file is added here.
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
        CsvLogFile log(path);
        QVERIFY(log.open());
        QVERIFY(log.append(first));
    }
    {
        // The first log is closed by now. This one finds a file with content and must not write a
        // second header.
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
    // The header is there after open() alone, before a row is appended.
    QCOMPARE(contents(empty), logCsvHeader().toUtf8() + '\n');
}

void CsvLogFileTest::existingFileIsAppendedToNeverTruncated()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    // The first line is no log header, yet none may be added: content of whatever kind is left as
    // it is.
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
    // The last row stops in mid-value and has no line end.
    const QByteArray earlier = logCsvHeader().toUtf8() + "\n2026-12-25T07:59:59.000Z,1,25.0";
    writeFile(path, earlier);
    CsvLogFile log(path);
    QVERIFY(log.open());
    const LogRow row = failedRow(When, 1, LogStatus::NoReply);
    QVERIFY(log.append(row));
    // The torn row stays and gets a line end, so the new row starts on a line of its own instead
    // of running on from "25.0".
    QCOMPARE(contents(path), earlier + '\n' + line(row));
}

void CsvLogFileTest::folderThatDoesNotExistIsAnError()
{
    QTemporaryDir dir;
    // The temporary folder exists but its subfolder does not, and open() must fail rather than
    // create it.
    const QString path = dir.filePath("missing/run.csv");
    CsvLogFile log(path);
    QVERIFY(!log.open());
    QVERIFY2(log.errorString().startsWith(path), qPrintable(log.errorString()));
}

QTEST_GUILESS_MAIN(CsvLogFileTest)
#include "CsvLogFileTest.moc"
