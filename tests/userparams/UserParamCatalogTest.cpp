/*
 * Checks how a firmware version selects a user parameter name list and how that list is loaded.
 * The loader under test returns a catalog with exactly the requested number of entries, whatever
 * it finds, together with one problem text that is empty on success. Entries it could not read
 * stay blank, and the first bad line ends the reading. The tests go from the firmware table
 * through files written for the purpose to the lists that ship with the program, whose texts are
 * compared with the scale table.
 */
#include "userparams/UserParamCatalog.h"
#include "UserParamTexts.h"
#include "userparams/UserParamScale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using UserParamTexts::shown;

namespace {
// Entries as "screen|parameter", so that a table row reads as the file does.
QStringList joined(const UserParamCatalog &catalog)
{
    QStringList entries;
    for (const UserParamCatalogEntry &entry : catalog)
        entries << entry.screenName + u'|' + entry.parameterName;
    return entries;
}

QByteArray everyByteTwice()
{
    QByteArray bytes;
    for (int pass = 0; pass < 2; ++pass) {
        for (int b = 0; b < 256; ++b)
            bytes.append(static_cast<char>(b));
    }
    return bytes;
}
} // namespace

// The folder member is shared by loadFile() and unreadableFile() across all their rows. They use
// different file names in it, so neither finds what the other left behind; the remaining tests
// make folders of their own or read existing ones.
class UserParamCatalogTest : public QObject
{
    Q_OBJECT
private slots:
    void firmwareRows_data();
    void firmwareRows();
    void loadFile_data();
    void loadFile();
    void unreadableFile_data();
    void unreadableFile();
    void hostileFile_data();
    void hostileFile();
    void loadFromProgramFolder();
    void shippedNameLists_data();
    void shippedNameLists();

private:
    QTemporaryDir m_folder;
};

void UserParamCatalogTest::firmwareRows_data()
{
    // The rows stand on both sides of each change: 1.8 and 1.81, 2.08 and 2.09, 2.19 and 2.2.
    // Firmware 0.0, not identified, gets the oldest and shortest list.
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("currentMap");
    QTest::newRow("not identified") << 0.0 << 392 << "\\UP100.TXT" << false;
    QTest::newRow("1.8") << 1.8 << 392 << "\\UP100.TXT" << false;
    QTest::newRow("1.81") << 1.81 << 456 << "\\UP181.TXT" << false;
    QTest::newRow("2.08") << 2.08 << 456 << "\\UP181.TXT" << false;
    QTest::newRow("2.09") << 2.09 << 492 << "\\UP209.TXT" << false;
    QTest::newRow("2.19") << 2.19 << 492 << "\\UP209.TXT" << false;
    QTest::newRow("2.2") << 2.2 << 512 << "\\UP220.TXT" << true;
    QTest::newRow("3.5") << 3.5 << 512 << "\\UP220.TXT" << true;
}

void UserParamCatalogTest::firmwareRows()
{
    QFETCH(double, firmware);
    QFETCH(int, count);
    QFETCH(QString, file);
    QFETCH(bool, currentMap);
    QCOMPARE(userParamCount(firmware), count);
    QCOMPARE(userParamListFile(firmware), file);
    // The list file comes with a leading backslash and the file name without it, hence mid(1).
    QCOMPARE(userParamListFileName(firmware), file.mid(1));
    // Register 470 is Div100 in the current map and Div10Minus200 in the earlier one.
    QCOMPARE(userParamScale(firmware, 470) == UserParamScale::Div100, currentMap);
    // The second comparison is not implied by the first: it also rules out a third scale for the
    // earlier map. Register 470 lies beyond the lists of 392 and 456 entries, but the scale lookup
    // still answers for it.
    QCOMPARE(userParamScale(firmware, 470) == UserParamScale::Div10Minus200, !currentMap);
}

void UserParamCatalogTest::loadFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("problem");

    // Only the first two fields count; a third is dropped without a problem being reported.
    QTest::newRow("three fields") << QByteArray("A;B;C\n") << 1 << QStringList{"A|B"} << "";
    // Reading stops once the requested number of entries is filled, so the line without a
    // separator is never complained about.
    QTest::newRow("more lines than registers")
        << QByteArray("a;1\nb;2\nc;3\nno separator\n") << 2 << QStringList{"a|1", "b|2"} << "";
    // Blanks, tabs and empty fields are kept as they are. A line needs only its separator, so a
    // lone ";" is a good line with two empty names.
    QTest::newRow("fields as they stand") << QByteArray(" a ; b \n;\nA;\n;B\n\t;x;\n") << 5
                                          << QStringList{" a | b ", "|", "A|", "|B", "\t|x"} << "";
    QTest::newRow("CR LF line ends")
        << QByteArray("a;1\r\nb;2\r\n") << 2 << QStringList{"a|1", "b|2"} << "";
    QTest::newRow("last line without line end")
        << QByteArray("a;1\nb;2") << 2 << QStringList{"a|1", "b|2"} << "";
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "a;1\nb;2\n")
                                     << 2 << QStringList{"a|1", "b|2"} << "";
    QTest::newRow("byte order mark on line 2 is text")
        << QByteArray("a;1\n\xEF\xBB\xBF"
                      "b;2\n")
        << 2 << QStringList{"a|1", QChar(0xFEFF) + QStringLiteral("b|2")} << "";
    QTest::newRow("UTF-8 names") << QByteArray("Temp \xC2\xB0"
                                               "C;\xE6\xB8\xA9\xE5\xBA\xA6\n")
                                 << 1 << QStringList{QString::fromUtf8("Temp °C|温度")} << "";
    QTest::newRow("fewer lines") << QByteArray("a;1\nb;2\n") << 4
                                 << QStringList{"a|1", "b|2", "|", "|"}
                                 << "UP220.TXT: 2 of 4 lines";
    QTest::newRow("empty file") << QByteArray() << 2 << QStringList{"|", "|"}
                                << "UP220.TXT: 0 of 2 lines";
    QTest::newRow("line without separator")
        << QByteArray("a;1\nb 2\nc;3\n") << 3 << QStringList{"a|1", "|", "|"}
        << "UP220.TXT: line 2 has no \";\"";
    QTest::newRow("empty line") << QByteArray("a;1\n\nc;3\n") << 3 << QStringList{"a|1", "|", "|"}
                                << "UP220.TXT: line 2 has no \";\"";
    QTest::newRow("not UTF-8") << QByteArray("a;1\nb;\xFF\n") << 2 << QStringList{"a|1", "|"}
                               << "UP220.TXT: line 2 is not UTF-8 text";
    QTest::newRow("sequence cut at the line end")
        << QByteArray("a;\xC3\n\xA9;b\n") << 2 << QStringList{"|", "|"}
        << "UP220.TXT: line 1 is not UTF-8 text";
    QTest::newRow("binary") << everyByteTwice() << 3 << QStringList{"|", "|", "|"}
                            << "UP220.TXT: line 1 is not UTF-8 text";
    // The length 9 is given because the content holds a zero byte, at which the constructor would
    // otherwise stop.
    QTest::newRow("binary with separators")
        << QByteArray("a;1\nb;\0\x01\x02", 9) << 3 << QStringList{"a|1", "|", "|"}
        << "UP220.TXT: line 2 is not UTF-8 text";
}

void UserParamCatalogTest::loadFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    QFETCH(QStringList, entries);
    QFETCH(QString, problem);
    QVERIFY(m_folder.isValid());
    const QString path = m_folder.filePath(QStringLiteral("UP220.TXT"));
    QFile file(path);
    // Every row writes the same path, so the content of the row before must be truncated away.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    // Closing flushes the buffered bytes; the loader opens the file by its path and might
    // otherwise find it empty.
    file.close();

    const UserParamCatalogLoad load = loadUserParamCatalogFile(path, count);
    QCOMPARE(joined(load.catalog), entries);
    QCOMPARE(load.problem, problem);
}

void UserParamCatalogTest::unreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("makeFolder");
    QTest::newRow("missing") << "UP181.TXT" << false;
    QTest::newRow("a folder") << "UP209.TXT" << true;
}

void UserParamCatalogTest::unreadableFile()
{
    QFETCH(QString, name);
    QFETCH(bool, makeFolder);
    QVERIFY(m_folder.isValid());
    const QString path = m_folder.filePath(name);
    if (makeFolder)
        QVERIFY(QDir(m_folder.path()).mkdir(name));

    const UserParamCatalogLoad load = loadUserParamCatalogFile(path, 3);
    QCOMPARE(joined(load.catalog), (QStringList{"|", "|", "|"}));
    // The file's name and the system's reason.
    QFile probe(path);
    // The probe has to fail first, since errorString() describes its last attempt. Taking the
    // reason from a second QFile avoids fixing a wording that depends on the system.
    QVERIFY(!probe.open(QIODevice::ReadOnly));
    QCOMPARE(load.problem, name + QStringLiteral(": ") + probe.errorString());
    QVERIFY(!probe.errorString().isEmpty());
}

void UserParamCatalogTest::hostileFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a pipe") << "fifo"
                            << "UP220.TXT: not a regular file";
    QTest::newRow("a link to /dev/zero") << "zero"
                                         << "UP220.TXT: not a regular file";
    QTest::newRow("2 GiB without a line end") << "huge"
                                              << "UP220.TXT: larger than 1048576 bytes";
    QTest::newRow("a line of 5000 bytes") << "long"
                                          << "UP220.TXT: line 2 is longer than 4096 bytes";
    // Links as such are allowed: what counts is the file they lead to, here a regular one.
    QTest::newRow("a link to a good list") << "link"
                                           << "";
}

// Nothing that stands in a name list's place hangs the program, spins it or fills its memory:
// the window opens with the names it could read and one message.
void UserParamCatalogTest::hostileFile()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("UP220.TXT"));
    const QByteArray encoded = QFile::encodeName(path);
    const QByteArray good = "a;b\nc;d\ne;f\n";
    // Mode 0600 lets the test's own user open the pipe, so the refusal comes from the kind of file
    // and not from its permissions.
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("huge")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The cast is needed because 2 << 30 does not fit in an int. The size is far above the
        // limit of 1048576 bytes.
        QVERIFY(file.resize(qint64(2) << 30)); // sparse: no disk taken
    } else {
        QFile file(kind == QLatin1String("link") ? folder.filePath(QStringLiteral("real")) : path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kind == QLatin1String("long") ? "a;b\n" + QByteArray(5000, 'x') + ";y\ne;f\n"
                                                 : good);
        file.close();
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(file.fileName(), path));
    }
    // The loader runs in a second thread so that the test can stop waiting after 10 seconds. The
    // lambda refers to the local path, which is sound because no way out of the function leaves
    // the thread running.
    auto loading =
        std::async(std::launch::async, [&] { return loadUserParamCatalogFile(path, 3); });
    if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let a reader blocked on the pipe go, so that the test can end.
        ::close(::open(encoded.constData(), O_RDWR));
        // The destructor of a future from std::async waits for its thread, so the function could
        // not return while the loader was still blocked.
        loading.wait();
        QFAIL("loading the list did not end");
    }
    const UserParamCatalogLoad load = loading.get();
    QCOMPARE(load.problem, problem);
    if (problem.isEmpty())
        QCOMPARE(joined(load.catalog), (QStringList{"a|b", "c|d", "e|f"}));
    else if (kind == QLatin1String("long"))
        QCOMPARE(joined(load.catalog), (QStringList{"a|b", "|", "|"}));
    else
        QCOMPARE(joined(load.catalog), (QStringList{"|", "|", "|"}));
#else
    QSKIP("pipes and device files are made on Unix only");
#endif
}

void UserParamCatalogTest::loadFromProgramFolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("UP181.TXT")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 460 lines are 4 more than firmware 1.9 has registers, so the last entry must be P456 and not
    // P460. One arg() call replaces both %1 places.
    for (int r = 1; r <= 460; ++r)
        file.write(QStringLiteral("S%1;P%1\n").arg(r).toLatin1());
    file.close();

    // 1.9 picks UP181.TXT and its 456 registers.
    const UserParamCatalogLoad load = loadUserParamCatalog(folder.path(), 1.9);
    QCOMPARE(load.problem, QString());
    QCOMPARE(load.catalog.size(), 456);
    QCOMPARE(load.catalog.first().screenName, QStringLiteral("S1"));
    QCOMPARE(load.catalog.last().parameterName, QStringLiteral("P456"));

    // 2.2 looks for UP220.TXT, which is not there.
    const UserParamCatalogLoad missing = loadUserParamCatalog(folder.path(), 2.2);
    QCOMPARE(missing.catalog.size(), 512);
    // Only the file name is fixed, as the rest is the system's reason. The catalog still has all
    // 512 entries, blank ones.
    QVERIFY2(missing.problem.startsWith(QStringLiteral("UP220.TXT: ")),
             qPrintable(missing.problem));
}

void UserParamCatalogTest::shippedNameLists_data()
{
    QTest::addColumn<double>("firmware");
    QTest::newRow("UP100.TXT") << 0.0;
    QTest::newRow("UP181.TXT") << 1.81;
    QTest::newRow("UP209.TXT") << 2.09;
    QTest::newRow("UP220.TXT") << 2.2;
}

void UserParamCatalogTest::shippedNameLists()
{
    QFETCH(double, firmware);
    const int count = userParamCount(firmware);
    const QString path =
        QDir(QStringLiteral(VQ742_DATA_DIR)).filePath(userParamListFileName(firmware));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    // Plain ASCII, one LF-ended line per register and nothing after.
    QCOMPARE(bytes.count('\n'), count);
    // With the count above, a final line feed proves that there are exactly that many lines and no
    // unfinished one behind them.
    QVERIFY(bytes.endsWith('\n'));
    QVERIFY(!bytes.contains('\r'));
    // Holds whether char is signed or not: a byte from 0x80 up is either negative and fails the
    // lower bound, or fails the upper one.
    for (char c : bytes)
        QVERIFY(c == '\n' || (c >= 0x20 && c < 0x7F));

    const UserParamCatalogLoad load = loadUserParamCatalogFile(path, count);
    QCOMPARE(load.problem, QString());
    // Each line says its register and the engineering range of that register's scale.
    static const QRegularExpression parameter(
        QStringLiteral("^User parameter (\\d+) \\((.+ ~ .+)\\)$"));
    // Mismatches are collected and not reported one by one, so that a single run names every wrong
    // line of a list.
    QStringList wrong;
    for (int r = 1; r <= count; ++r) {
        // Registers count from 1 and catalog entries from 0.
        const UserParamCatalogEntry &entry = load.catalog.at(r - 1);
        const QRegularExpressionMatch match = parameter.match(entry.parameterName);
        const QString range = userParamConversion(userParamScale(firmware, r)).rangeText();
        // Register 7 must have the screen name "UP 007" and a parameter text that begins with
        // "User parameter 7 (".
        if (entry.screenName != QStringLiteral("UP %1").arg(r, 3, 10, QLatin1Char('0')) ||
            !match.hasMatch() || match.captured(1).toInt() != r ||
            shown(match.captured(2)) != range) {
            // The three texts go in with one arg() call, so a percent sign with a digit inside a
            // name is not taken for a placeholder.
            wrong << QStringLiteral("line %1: %2;%3, range %4")
                         .arg(r)
                         .arg(entry.screenName, entry.parameterName, range);
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));

    // The build puts the same lists beside the program, where the reading window looks.
    const UserParamCatalogLoad beside =
        loadUserParamCatalog(QCoreApplication::applicationDirPath(), firmware);
    QCOMPARE(beside.problem, QString());
    QCOMPARE(joined(beside.catalog), joined(load.catalog));
}

// Creates a QCoreApplication, which applicationDirPath() needs, but no GUI.
QTEST_GUILESS_MAIN(UserParamCatalogTest)
#include "UserParamCatalogTest.moc"
