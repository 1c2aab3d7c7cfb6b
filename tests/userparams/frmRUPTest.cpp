/*
 * Drives the user-parameter window from outside: it sets the register box, presses buttons, looks
 * at the bytes written to a fake serial port, delivers a reply and checks labels, grid and
 * messages. The folder override, the fake links and the message recorder have to exist before the
 * window, because its constructor already reads the name list, opens the port and reports problems
 * with either. The tests share one temporary folder of name lists, which init() rewrites before
 * each run, so a test may damage a list freely.
 */
#include "userparams/frmRUP.h"
#include "Controls.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "ProgramFolderOverride.h"
#include "UserParamTexts.h"
#include "userparams/UserParamWindows.h"
#include "windows/Messages.h"
#include "windows/RegisterTableModel.h"
#include "windows/WindowMetrics.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using UserParamTexts::reply;
using UserParamTexts::shown;

namespace {
// Words 20000 + r for register r, so that every row can be told apart and checked by hand.
QList<quint16> rowWords(int count)
{
    // Register 1 carries 20001 and register 512 carries 20512, so a row shifted by one shows at
    // once. The values also stay well inside 16 bits.
    QList<quint16> words;
    for (int r = 1; r <= count; ++r)
        words << quint16(20000 + r);
    return words;
}

// A name list of `lines` lines "S<r>;P<r>;extra", with `lineWithoutSemicolon` (if any) bare.
void writeNameList(const QString &path, int lines, int lineWithoutSemicolon = 0)
{
    // The file is closed, and so flushed, when this object goes out of scope; callers can open a
    // window on the list right after the call. Truncating matters when a 512-line list is replaced
    // by a shorter one.
    QFile file(path);
    // A failing QVERIFY leaves only this helper. The failure is recorded, but the calling test
    // goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (int r = 1; r <= lines; ++r) {
        // Lines count from 1, so the default of 0 for lineWithoutSemicolon matches none.
        const QString line = r == lineWithoutSemicolon ? QStringLiteral("S%1 P%1").arg(r)
                                                       : QStringLiteral("S%1;P%1;extra").arg(r);
        file.write(line.toUtf8() + "\r\n");
    }
}
} // namespace

// Widgets are looked up by object name, so the names used in these tests, such as txtRegNo or
// cmdRead, are part of what the window must keep.
class frmRUPTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and again before each of its data rows.
    void init();
    void opensWithTheNamesOfTheFirmware_data();
    void opensWithTheNamesOfTheFirmware();
    void allReadFillsEveryRow_data();
    void allReadFillsEveryRow();
    void wholeReplyNeedsTheLargerBuffer();
    void readByRegisterBox_data();
    void readByRegisterBox();
    void realValueFollowsTheBoxWhenTheReplyArrives_data();
    void realValueFollowsTheBoxWhenTheReplyArrives();
    void closedPortSendsNothing();
    void shortReplyIsDiscardedAfterTheTimeOut();
    void faultyNameListIsReportedOnce_data();
    void faultyNameListIsReportedOnce();

private:
    static void click(QWidget &w, const char *button)
    {
        child<QPushButton>(w, QString::fromLatin1(button))->click();
    }
    static QString text(QWidget &w, const char *name)
    {
        return child<QLabel>(w, QString::fromLatin1(name))->text();
    }
    static RegisterTableModel *model(RegisterWindow &w)
    {
        // A test macro returns without a value and so cannot be used in a function that returns a
        // pointer. Without a grid the run is therefore stopped by qFatal().
        RegisterTableModel *m = w.gridModel();
        if (!m)
            qFatal("no grid model");
        return m;
    }
    QString listPath(const char *name) const
    {
        return m_folder.filePath(QString::fromLatin1(name));
    }

    // Made with the test object and deleted with it, so it outlives every window that reads from
    // it.
    QTemporaryDir m_folder;
};

void frmRUPTest::init()
{
    QVERIFY(m_folder.isValid());
    // 512 lines are enough for the largest register count, so an untouched list gives no message
    // whatever the firmware.
    for (const char *name : {"UP100.TXT", "UP181.TXT", "UP209.TXT", "UP220.TXT"})
        writeNameList(listPath(name), 512);
}

// The firmware decides how many registers the window offers. The count is not that of the scale
// map: firmware 0 and 1.81 use the 492-register earlier map but show 392 and 456 rows.
void frmRUPTest::opensWithTheNamesOfTheFirmware_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("count");
    QTest::newRow("not identified") << 0.0 << 392;
    QTest::newRow("1.81") << 1.81 << 456;
    QTest::newRow("2.09") << 2.09 << 492;
    QTest::newRow("2.2") << 2.2 << 512;
}

void frmRUPTest::opensWithTheNamesOfTheFirmware()
{
    QFETCH(double, firmware);
    QFETCH(int, count);
    // Lines past the register count are never names.
    writeNameList(listPath("UP100.TXT"), 400);
    // From here until the end of the test the program looks for its files in the temporary folder.
    ProgramFolderOverride folder(m_folder.path());
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    frmRUP window(settings);
    window.show();
    // The widths and positions checked further down are only settled once the window has really
    // been shown.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), QStringLiteral("RUP"));
    QCOMPARE(window.objectName(), QStringLiteral("frmRUP"));
    auto *box = child<QLineEdit>(window, QStringLiteral("txtRegNo"));
    QVERIFY(box->text().isEmpty());
    QCOMPARE(box->alignment(), Qt::AlignCenter);

    // Row 0 of the grid is the header row, model rows 0 to n - 1 registers 1 to n.
    RegisterTableModel *m = model(window);
    QCOMPARE(m->rowCount(), count);
    QCOMPARE(m->columnCount(), 4);
    const QStringList headers = {QStringLiteral("VQ742 Screen"), QStringLiteral("Parameter"),
                                 QStringLiteral("Read Value"), QStringLiteral("Real Value")};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
    // The first rows and the last one, where an offset between register and row would show. The
    // value columns stay empty until something is read.
    for (int r : {1, 2, count}) {
        QCOMPARE(m->text(r - 1, 0), QStringLiteral("S%1").arg(r));
        QCOMPARE(m->text(r - 1, 1), QStringLiteral("P%1").arg(r));
        QVERIFY(m->text(r - 1, 2).isEmpty());
        QVERIFY(m->text(r - 1, 3).isEmpty());
    }
    // The name columns are styled as headers, the value columns are not.
    QVERIFY(m->data(m->index(0, 1), Qt::BackgroundRole).isValid());
    QVERIFY(!m->data(m->index(0, 2), Qt::BackgroundRole).isValid());

    auto *grid = child<QTableView>(window, QStringLiteral("MSFlexGrid1"));
    // The expected widths go through the same conversion as a twip is a fixed length, not a pixel:
    // 1440 make an inch, so 4800 are 320 pixels at 96 dpi.
    QCOMPARE(grid->columnWidth(0), twipsToPixelsX(&window, 4800));
    QCOMPARE(grid->columnWidth(1), twipsToPixelsX(&window, 3500));
    // All four columns show without scrolling sideways, and the grid lies inside the window.
    QVERIFY(grid->horizontalHeader()->length() <= grid->viewport()->width());
    // Columns of no width would also pass the length check above, so the two value columns must be
    // seen to have some.
    QVERIFY(grid->columnWidth(2) > 0 && grid->columnWidth(3) > 0);
    QVERIFY(window.rect().contains(grid->mapTo(&window, grid->rect().bottomRight())));

    FakeSerialLink *port = fakes.last();
    QVERIFY(port->portOpen());
    // Room for the longest reply, 1043 bytes. Opening the window sends nothing by itself.
    QCOMPARE(port->inBufferSize(), 2048);
    QVERIFY(port->written().isEmpty());
    QVERIFY(messages.texts().isEmpty());
}

// A reply is 19 bytes of frame plus two per register: 16 before the words (start byte, "001",
// "RUP", ",OK,", four digits, comma) and 3 after. So 392 registers give 784 + 19 = 803.
void frmRUPTest::allReadFillsEveryRow_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("replyLength");
    // Register and its Real Value for words 20000 + r.
    QTest::addColumn<QList<int>>("registers");
    QTest::addColumn<QStringList>("reals");
    // The chosen registers touch the earlier map's scales: 57 gives 20057 / 100 - 5 = 195.57, 90
    // gives 20090 / 100 - 300 = -99.10, 133 gives 20133 - 3000 = 17133. 265 and 266 are neighbours
    // with different divisors.
    QTest::newRow("earlier map, 392 registers")
        << 0.0 << 392 << 803 << QList<int>{1, 2, 57, 90, 133, 139, 265, 266, 392}
        << QStringList{"20001",  "100.02", "195.57", "-99.10", "17133",
                       "1013.9", "202.65", "2026.6", "2039.2"};
    // 456 and 457 lie on either side of a change of scale: 20456 / 100 = 204.56, but 20457 / 10 -
    // 200 = 1845.70.
    QTest::newRow("earlier map, 492 registers")
        << 2.09 << 492 << 1003 << QList<int>{456, 457, 470, 492}
        << QStringList{"204.56", "1845.70", "1847.00", "1849.20"};
    // Register 470 returns with the current map's scale: 20470 / 100 = 204.70, where the row above
    // has 1847.00. 156 gives 20156 / 10 - 3000 = -984.4.
    QTest::newRow("current map, 512 registers")
        << 2.2 << 512 << 1043
        << QList<int>{1, 2, 34, 75, 107, 156, 162, 306, 307, 470, 505, 510, 512}
        << QStringList{"20001",  "100.02", "1803.40", "195.75", "-98.93", "-984.4", "1016.2",
                       "203.06", "2030.7", "204.70",  "105.05", "20510",  "20512"};
}

void frmRUPTest::allReadFillsEveryRow()
{
    QFETCH(double, firmware);
    QFETCH(int, count);
    QFETCH(int, replyLength);
    QFETCH(QList<int>, registers);
    QFETCH(QStringList, reals);
    ProgramFolderOverride folder(m_folder.path());
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    frmRUP window(settings);
    click(window, "cmdAllRead");
    // Register field 0000 asks for all registers in one request.
    QCOMPARE(fakes.last()->written(), QByteArrayList{"\x02"
                                                     "001RUP,0000\x03\r\n"});
    // The receive threshold is the length of the whole reply, so it has to be set anew for each
    // kind of request.
    QCOMPARE(fakes.last()->rThreshold(), replyLength);

    const QByteArray bytes = reply("RUP", "0000", rowWords(count));
    // Ties the test's own reply to the length in the table; otherwise a wrong frame here would
    // look like a fault of the window.
    QCOMPARE(bytes.size(), replyLength);
    fakes.last()->deliver(bytes);
    RegisterTableModel *m = model(window);
    for (int r = 1; r <= count; ++r)
        QCOMPARE(m->text(r - 1, 2), QString::number(20000 + r));
    // registers and reals are paired by position, so both lists in a data row must have the same
    // length.
    for (int i = 0; i < registers.size(); ++i)
        QCOMPARE(m->text(registers[i] - 1, 3), shown(reals[i]));
    // The names stay, and the one-register fields are not touched.
    QCOMPARE(m->text(count - 1, 0), QStringLiteral("S%1").arg(count));
    QVERIFY(text(window, "lblReadValue").isEmpty());
    QVERIFY(text(window, "lblRealValue").isEmpty());
    QVERIFY(messages.texts().isEmpty());
}

void frmRUPTest::wholeReplyNeedsTheLargerBuffer()
{
    ProgramFolderOverride folder(m_folder.path());
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = 2.2;
    // The 512 words alone fill 1024 bytes; the 19 bytes of frame are what a 1024-byte buffer
    // cannot take.
    const QByteArray bytes = reply("RUP", "0000", rowWords(512));
    QCOMPARE(bytes.size(), 1043);

    // The same window with the usual 1024-byte buffer never holds the reply whole.
    RegisterWindowDescription small = userParamReaderDescription(2.2, {});
    // Only the buffer size differs from the real window's description, so the different outcome
    // can come from nothing else.
    small.inBufferSize = 1024;
    RegisterWindow smallWindow(settings, nullptr, small);
    child<QPushButton>(smallWindow, QStringLiteral("cmdAllRead"))->click();
    fakes.last()->deliver(bytes);
    // Gives queued handling a chance to run, so that the empty grid below does not merely mean
    // "not yet".
    QCoreApplication::processEvents();
    QCOMPARE(fakes.last()->waiting().size(), 1024);
    QVERIFY(smallWindow.gridModel()->text(0, 2).isEmpty());

    // A second window opens its own port, and fakes.last() means that one from here on.
    frmRUP window(settings);
    click(window, "cmdAllRead");
    fakes.last()->deliver(bytes);
    QCOMPARE(model(window)->text(0, 2), QStringLiteral("20001"));
    QCOMPARE(model(window)->text(511, 2), QStringLiteral("20512"));
    QVERIFY(messages.texts().isEmpty());
}

void frmRUPTest::readByRegisterBox_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("registerField"); // empty: refused
    QTest::addColumn<QString>("message");
    QTest::addColumn<quint16>("word");
    QTest::addColumn<QString>("real");
    // 1.5 and 2.5 both ask for register 2, since halves are rounded to the even neighbour. The
    // word then gives 12500 / 100 - 100 = 25.00.
    QTest::newRow("1.5 asks for 2")
        << 2.2 << "1.5" << QByteArray("0002") << "" << quint16(12500) << "25.00";
    QTest::newRow("2.5 asks for 2")
        << 2.2 << "2.5" << QByteArray("0002") << "" << quint16(0) << "-100.00";
    // The number at the start of the text counts and the rest is ignored; in the next row blanks
    // between digits are skipped, so " 3 4" is 34.
    QTest::newRow("12abc asks for 12")
        << 2.2 << "12abc" << QByteArray("0012") << "" << quint16(77) << "77";
    QTest::newRow("blanks within")
        << 2.2 << " 3 4" << QByteArray("0034") << "" << quint16(2005) << "0.50";
    QTest::newRow("FF FF") << 2.2 << "2" << QByteArray("0002") << "" << quint16(65535) << "555.35";
    QTest::newRow("last register")
        << 2.2 << "512" << QByteArray("0512") << "" << quint16(65535) << "65535";
    QTest::newRow("earlier map") << 0.0 << "133" << QByteArray("0133") << "" << quint16(3000)
                                 << "0";
    QTest::newRow("empty") << 2.2 << "" << QByteArray() << "Input RegNo." << quint16(0) << "";
    // 0.6 would round to 1 and 512.4 to 512, yet both are refused: the limits apply to the number
    // as typed, before rounding. Text without a number is refused as out of range, and only an
    // empty box gets "Input RegNo.".
    QTest::newRow("0.6") << 2.2 << "0.6" << QByteArray() << "RegNo(1 ~ 512)" << quint16(0) << "";
    QTest::newRow("abc") << 2.2 << "abc" << QByteArray() << "RegNo(1 ~ 512)" << quint16(0) << "";
    QTest::newRow("512.4") << 2.2 << "512.4" << QByteArray() << "RegNo(1 ~ 512)" << quint16(0)
                           << "";
    // The upper limit, in the check and in the message, is the window's own register count, here
    // 392.
    QTest::newRow("393 of 392") << 0.0 << "393" << QByteArray() << "RegNo(1 ~ 392)" << quint16(0)
                                << "";
}

void frmRUPTest::readByRegisterBox()
{
    QFETCH(double, firmware);
    QFETCH(QString, box);
    QFETCH(QByteArray, registerField);
    QFETCH(QString, message);
    QFETCH(quint16, word);
    QFETCH(QString, real);
    ProgramFolderOverride folder(m_folder.path());
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    frmRUP window(settings);
    auto *readValue = child<QLabel>(window, QStringLiteral("lblReadValue"));
    auto *realValue = child<QLabel>(window, QStringLiteral("lblRealValue"));
    // A marker text tells a label that was cleared from one that was never touched.
    readValue->setText(QStringLiteral("old"));
    realValue->setText(QStringLiteral("old"));
    child<QLineEdit>(window, QStringLiteral("txtRegNo"))->setText(box);
    // Enter in the register box presses "Read".
    QTest::keyClick(child<QLineEdit>(window, QStringLiteral("txtRegNo")), Qt::Key_Return);

    // A refused entry leaves no trace: nothing is sent and the values of the last read stay.
    if (registerField.isEmpty()) {
        QCOMPARE(messages.texts(), QStringList{message});
        QVERIFY(fakes.last()->written().isEmpty());
        QCOMPARE(readValue->text(), QStringLiteral("old"));
        QCOMPARE(realValue->text(), QStringLiteral("old"));
        return;
    }
    // The labels are cleared when the request goes out, before the reply, so an old value cannot
    // be taken for the new register's.
    QVERIFY(readValue->text().isEmpty());
    QVERIFY(realValue->text().isEmpty());
    QCOMPARE(fakes.last()->written(), QByteArrayList{"\x02"
                                                     "001RUP," +
                                                     registerField + "\x03\r\n"});
    // 19 bytes of frame and one word of two bytes.
    QCOMPARE(fakes.last()->rThreshold(), 21);
    fakes.last()->deliver(reply("RUP", registerField, {word}));
    QCOMPARE(readValue->text(), QString::number(word));
    QCOMPARE(realValue->text(), shown(real));
    QVERIFY(model(window)->text(0, 2).isEmpty());
    QVERIFY(messages.texts().isEmpty());
}

void frmRUPTest::realValueFollowsTheBoxWhenTheReplyArrives_data()
{
    QTest::addColumn<QString>("boxAtReply");
    QTest::addColumn<QString>("real");
    // Registers 4 and 5 are both Div10, so 12500 shows as 1250.0. Register 2, which was asked for,
    // would give 25.00.
    QTest::newRow("another register") << "5"
                                      << "1250.0";
    QTest::newRow("rounded half to even") << "4.5"
                                          << "1250.0";
    // Box contents that would be refused for a read are accepted here without a message; the word
    // is simply shown unscaled.
    QTest::newRow("out of range is plain") << "600"
                                           << "12500";
    QTest::newRow("no number is plain") << "abc"
                                        << "12500";
    QTest::newRow("empty is plain") << ""
                                    << "12500";
    // Larger than a 32-bit integer can hold, so the text must not end up as some valid register
    // number.
    QTest::newRow("too large for a number is plain") << "99999999999"
                                                     << "12500";
}

void frmRUPTest::realValueFollowsTheBoxWhenTheReplyArrives()
{
    QFETCH(QString, boxAtReply);
    QFETCH(QString, real);
    ProgramFolderOverride folder(m_folder.path());
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = 2.2;
    frmRUP window(settings);
    auto *box = child<QLineEdit>(window, QStringLiteral("txtRegNo"));
    box->setText(QStringLiteral("2"));
    click(window, "cmdRead");
    // Changed between request and reply, as when the operator types on while waiting.
    box->setText(boxAtReply);
    // The echo says register 2; the box decides the conversion.
    fakes.last()->deliver(reply("RUP", "0002", {12500}));
    QCOMPARE(text(window, "lblReadValue"), QStringLiteral("12500"));
    QCOMPARE(text(window, "lblRealValue"), shown(real));
    // Editing the box sends no second request.
    QCOMPARE(fakes.last()->written().size(), 1);
    QVERIFY(messages.texts().isEmpty());
}

void frmRUPTest::closedPortSendsNothing()
{
    ProgramFolderOverride folder(m_folder.path());
    FakeSerialLinks fakes;
    // Must come before the window, which tries to open the port while it is being constructed.
    fakes.refuseOpens(QStringLiteral("busy"));
    MessageRecorder messages;
    LinkSettings settings;
    frmRUP window(settings);
    // The one message is about the failed open. The two clicks below add no more, as the last
    // check shows.
    QCOMPARE(messages.count(), 1);
    child<QLabel>(window, QStringLiteral("lblReadValue"))->setText(QStringLiteral("old"));
    child<QLineEdit>(window, QStringLiteral("txtRegNo"))->setText(QStringLiteral("2"));
    click(window, "cmdRead");
    click(window, "cmdAllRead");
    // "Read" clears the old value even though nothing can be sent.
    QVERIFY(text(window, "lblReadValue").isEmpty());
    QVERIFY(fakes.last()->written().isEmpty());
    QCOMPARE(messages.count(), 1);
}

void frmRUPTest::shortReplyIsDiscardedAfterTheTimeOut()
{
    ProgramFolderOverride folder(m_folder.path());
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = 2.2;
    frmRUP window(settings);
    FakeSerialLink *port = fakes.last();
    child<QLineEdit>(window, QStringLiteral("txtRegNo"))->setText(QStringLiteral("2"));
    click(window, "cmdRead");
    // 12 of 21 bytes end inside the register field, so the threshold is not reached and only the
    // time-out can end the wait.
    port->deliver(reply("RUP", "0002", {12500}).first(12));
    // Keeps the event loop running until the message appears, since the time-out needs it.
    QTRY_COMPARE(messages.texts(), QStringList{Messages::communicationErrorText()});
    // Once the message is closed, what came of the lost reply is gone.
    QCOMPARE(port->inBufferCount(), 0);
    QVERIFY(text(window, "lblReadValue").isEmpty());

    click(window, "cmdRead");
    // A complete reply after the lost one must be read from its own first byte; leftover bytes
    // would shift the word. 4321 / 100 - 100 = -56.79.
    port->deliver(reply("RUP", "0002", {4321}));
    QCOMPARE(text(window, "lblReadValue"), QStringLiteral("4321"));
    QCOMPARE(text(window, "lblRealValue"), shown("-56.79"));
    QCOMPARE(messages.count(), 1);
}

void frmRUPTest::faultyNameListIsReportedOnce_data()
{
    QTest::addColumn<int>("lines"); // -1: no file
    QTest::addColumn<int>("lineWithoutSemicolon");
    QTest::addColumn<int>("namedRows");
    QTest::addColumn<QString>("problem"); // empty: the folders looked in for a missing file
    QTest::newRow("missing") << -1 << 0 << 0 << "";
    QTest::newRow("short") << 3 << 0 << 3 << "UP220.TXT: 3 of 512 lines";
    QTest::newRow("line without ;") << 512 << 5 << 4 << "UP220.TXT: line 5 has no \";\"";
}

void frmRUPTest::faultyNameListIsReportedOnce()
{
    QFETCH(int, lines);
    QFETCH(int, lineWithoutSemicolon);
    QFETCH(int, namedRows);
    QFETCH(QString, problem);
    const QString path = listPath("UP220.TXT");
    // init() has just written a full list, so it has to go first for the row that wants no file.
    QFile::remove(path);
    if (lines >= 0)
        writeNameList(path, lines, lineWithoutSemicolon);
    ProgramFolderOverride folder(m_folder.path());
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = 2.2;
    frmRUP window(settings);

    // The fault is reported during construction, before anything is clicked.
    QCOMPARE(messages.count(), 1);
    const QString shownText = messages.texts().first();
    QVERIFY2(shownText.contains(QStringLiteral("UP220.TXT")), qPrintable(shownText));
    if (problem.isEmpty()) {
        // Every folder looked in is named, the program's own first.
        const QStringList folders = ProgramFolder::dataFolders();
        // The override puts the temporary folder first. The others depend on the machine, so the
        // expected text is built from the list instead of being written out.
        QCOMPARE(folders.first(), QDir::cleanPath(m_folder.path()));
        QVERIFY(folders.size() > 1);
        problem = QStringLiteral("UP220.TXT is in none of these folders:\n") +
                  folders.join(QLatin1Char('\n'));
    }
    QCOMPARE(shownText, Messages::nameListProblem(problem));

    // The window is there with every row; the names that could not be read stay empty.
    RegisterTableModel *m = model(window);
    QCOMPARE(m->rowCount(), 512);
    // Six rows reach past the last named row in each case, 0, 3 or 4, so both sides of the limit
    // are checked.
    for (int r = 1; r <= 6; ++r) {
        QCOMPARE(m->text(r - 1, 0), r <= namedRows ? QStringLiteral("S%1").arg(r) : QString());
        QCOMPARE(m->text(r - 1, 1), r <= namedRows ? QStringLiteral("P%1").arg(r) : QString());
    }
    QVERIFY(m->text(511, 0).isEmpty());
    QVERIFY(fakes.last()->portOpen());

    // Values are read all the same.
    click(window, "cmdAllRead");
    fakes.last()->deliver(reply("RUP", "0000", rowWords(512)));
    QCOMPARE(m->text(0, 2), QStringLiteral("20001"));
    QCOMPARE(m->text(1, 3), shown("100.02"));
    child<QLineEdit>(window, QStringLiteral("txtRegNo"))->setText(QStringLiteral("2"));
    click(window, "cmdRead");
    fakes.last()->deliver(reply("RUP", "0002", {12500}));
    QCOMPARE(text(window, "lblRealValue"), shown("25.00"));
    // Still the one message from opening: reading values does not report the name list again.
    QCOMPARE(messages.count(), 1);
}

// The window needs a full QApplication, unlike the scale tests, which run without a GUI.
QTEST_MAIN(frmRUPTest)
#include "frmRUPTest.moc"
