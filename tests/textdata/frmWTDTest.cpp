/*
 * Drives the WTD window through its named widgets and checks what reaches the serial link, what
 * message appears and what the read label shows. Each test sets up the fake links, in most cases a
 * message recorder, and the settings before it builds the window. It then takes the window's own
 * link from fakes.last() to look at sent frames or deliver replies. Locals are destroyed in
 * reverse order, so the window goes first, while all it was built on still exists. The Korean
 * cases depend on the code page of the running locale and skip themselves under another.
 */
#include "textdata/frmWTD.h"
#include "Controls.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "TextReplies.h"
#include "link/AnsiText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using TextReplies::oneTextReply;
using TextReplies::wtdAck;

// Runs under whatever locale it is given; ctest runs it again under a Korean one, whose code
// page holds texts of two bytes a character, and says which code page that locale must select.
class frmWTDTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void opens();
    void writeSendsTheField_data();
    void writeSendsTheField();
    void registerEntry_data();
    void registerEntry();
    void onlyAReadReplyIsShown();
    void notWritable_data();
    void notWritable();
    void koreanFillsTheFieldInTwoByteCharacters();

private:
    static QLabel *readValue(QWidget &w)
    {
        return child<QLabel>(w, QStringLiteral("lblReadValue"));
    }
    static QLineEdit *writeValue(QWidget &w)
    {
        return child<QLineEdit>(w, QStringLiteral("txtWriteValue"));
    }
    // click() runs the connected slots before it returns, so a test can look at the sent bytes and
    // messages on the very next line without an event loop. It does nothing on a disabled button.
    static void click(QWidget &w, const QString &button) { child<QPushButton>(w, button)->click(); }
    // setText() does not check text against a validator, so entries such as "abc" get as far as
    // the check behind the button.
    static void typeRegister(QWidget &w, const QString &text)
    {
        child<QLineEdit>(w, QStringLiteral("txtRegNo"))->setText(text);
    }
};

void frmWTDTest::initTestCase()
{
    // An unset variable and an empty one both read as empty, and the run then accepts whatever
    // code page it finds. When a value is given, a mismatch fails here and no test function runs,
    // instead of the code page 949 cases being skipped unnoticed.
    const QByteArray expected = qgetenv("VQ742_EXPECT_CODE_PAGE");
    if (!expected.isEmpty())
        QCOMPARE(AnsiText::codePage(), expected.toInt());
}

void frmWTDTest::opens()
{
    FakeSerialLinks fakes;
    LinkSettings settings;
    frmWTD window(settings);
    QCOMPARE(window.objectName(), QStringLiteral("frmWTD"));
    QCOMPARE(window.windowTitle(), QStringLiteral("WTD"));
    QVERIFY(child<QLineEdit>(window, QStringLiteral("txtRegNo"))->alignment() & Qt::AlignHCenter);
    // The box limits characters while the frame limits bytes. The two agree only for one-byte
    // characters, which is why the window needs the byte check that notWritable() exercises.
    QCOMPARE(writeValue(window)->maxLength(), 29);
    QCOMPARE(window.findChild<QTableView *>(), nullptr);
    QVERIFY(fakes.last()->portOpen());
}

void frmWTDTest::writeSendsTheField_data()
{
    QTest::addColumn<QString>("registerText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("request");
    // The frame is 13 bytes of header (02, station 001, WTD, comma, four register digits, comma),
    // a 29-byte field and the trailer 03 0D 0A. ABC takes 3 bytes of the field, so 26 zeros fill
    // the rest.
    QTest::newRow("ABC to 12") << "12"
                               << "ABC"
                               << QByteArray::fromHex("02 30 30 31 57 54 44 2C 30 30 31 32 2C"
                                                      "41 42 43") +
                                      QByteArray(26, '\0') + QByteArray::fromHex("03 0D 0A");
    QTest::newRow("empty writes 29 zeros")
        << "1"
        << ""
        << "\x02" + QByteArray("001WTD,0001,") + QByteArray(29, '\0') + "\x03\r\n";
    QTest::newRow("29 characters, no zero")
        << "311" << QString(29, u'z')
        << "\x02" + QByteArray("001WTD,0311,") + QByteArray(29, 'z') + "\x03\r\n";
    // The entry 1.5 is in range and is rounded to register 0002. The blanks around A count as
    // text: 3 bytes and 26 zeros.
    QTest::newRow("spaces kept, 1.5 writes 2")
        << "1.5"
        << " A "
        << "\x02" + QByteArray("001WTD,0002, A ") + QByteArray(26, '\0') + "\x03\r\n";
}

void frmWTDTest::writeSendsTheField()
{
    QFETCH(QString, registerText);
    QFETCH(QString, text);
    QFETCH(QByteArray, request);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmWTD window(settings);
    typeRegister(window, registerText);
    writeValue(window)->setText(text);
    click(window, QStringLiteral("cmdWrite"));
    QVERIFY(messages.texts().isEmpty());
    // Guards the table itself: 13 + 29 + 3 = 45 bytes, whatever the length of the text.
    QCOMPARE(request.size(), 45);
    QCOMPARE(fakes.last()->written().size(), 1);
    QCOMPARE(fakes.last()->lastWritten().toHex(' '), request.toHex(' '));
    // After a write the window waits for the 18 bytes of an acknowledgement; after a read it waits
    // for 48.
    QCOMPARE(fakes.last()->rThreshold(), 18);
    // The text is not read back.
    fakes.last()->deliver(wtdAck(request.mid(8, 4)));
    QCOMPARE(fakes.last()->written().size(), 1);
    QVERIFY(messages.texts().isEmpty());
}

void frmWTDTest::registerEntry_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("firmware");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Both buttons must refuse the same entries, so each case is added once for each of them.
    for (const char *button : {"cmdRead", "cmdWrite"}) {
        // Fills the first column and returns the row by reference, so that the caller can stream
        // the remaining three columns into it.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s %s", button, name) << QString::fromLatin1(button);
        };
        row("0") << 0.0 << "0"
                 << "RegNo(1 ~ 311)";
        row("empty") << 0.0 << ""
                     << "RegNo(1 ~ 311)";
        row("no number") << 0.0 << "abc"
                         << "RegNo(1 ~ 311)";
        // 0.6 would round to register 1 and 311.2 to 311, yet both are refused: the range is
        // checked on the number as typed, before rounding.
        row("0.6") << 0.0 << "0.6"
                   << "RegNo(1 ~ 311)";
        row("311.2") << 0.0 << "311.2"
                     << "RegNo(1 ~ 311)";
        // At firmware 2.2 the upper limit is 111, so 112 is refused, although it is in range for
        // firmware 0.0.
        row("112 at 2.2") << 2.2 << "112"
                          << "RegNo(1 ~ 111)";
    }
}

void frmWTDTest::registerEntry()
{
    QFETCH(QString, button);
    QFETCH(double, firmware);
    QFETCH(QString, text);
    QFETCH(QString, message);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    frmWTD window(settings);
    // A value from an earlier read, which a refused entry must leave in place.
    readValue(window)->setText(QStringLiteral("old"));
    typeRegister(window, text);
    // A text that can be written, so the register entry is the only reason left for a refusal.
    writeValue(window)->setText(QStringLiteral("NAME"));
    click(window, button);
    QCOMPARE(messages.texts(), QStringList{message});
    QVERIFY(fakes.last()->written().isEmpty());
    QCOMPARE(readValue(window)->text(), QStringLiteral("old"));
}

void frmWTDTest::onlyAReadReplyIsShown()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmWTD window(settings);
    typeRegister(window, QStringLiteral("12"));
    click(window, QStringLiteral("cmdRead"));
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows,
    // here 001.
    QCOMPARE(fakes.last()->lastWritten(), "\x02"
                                          "001RTD,0012\x03\r\n");
    QCOMPARE(fakes.last()->rThreshold(), 48);
    fakes.last()->deliver(oneTextReply("0012", "PATTERN 001"));
    QCOMPARE(readValue(window)->text(), QStringLiteral("PATTERN 001"));

    writeValue(window)->setText(QStringLiteral("OVEN"));
    click(window, QStringLiteral("cmdWrite"));
    fakes.last()->deliver(wtdAck("0012"));
    QCOMPARE(readValue(window)->text(), QStringLiteral("PATTERN 001"));
    // Nor does a reply as long as a read's that echoes the write.
    click(window, QStringLiteral("cmdRead"));
    fakes.last()->deliver(oneTextReply("0012", "OVEN", "WTD"));
    // The label is empty at this point, so the OVEN of the WTD reply did not get in. The next
    // reply, which differs only in its echo, is shown without another click.
    QVERIFY(readValue(window)->text().isEmpty());
    fakes.last()->deliver(oneTextReply("0012", "OVEN"));
    QCOMPARE(readValue(window)->text(), QStringLiteral("OVEN"));
    QVERIFY(messages.texts().isEmpty());
}

void frmWTDTest::notWritable_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // 15 characters fit the box, but at two bytes each they make 30, one byte more than the field
    // holds.
    QTest::newRow("15 Korean, 30 bytes")
        << 949 << QString(15, u'도') << "The text takes 30 bytes; a text holds at most 29 bytes.";
    QTest::newRow("29 Korean, 58 bytes")
        << 949 << QString(29, u'온') << "The text takes 58 bytes; a text holds at most 29 bytes.";
    QTest::newRow("Thai in 949") << 949 << QStringLiteral("DI ก")
                                 << "The text has characters that code page 949 cannot hold.";
    QTest::newRow("Korean in 1252") << 1252 << QStringLiteral("온도")
                                    << "The text has characters that code page 1252 cannot hold.";
}

void frmWTDTest::notWritable()
{
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(QString, message);
    // A row applies to a single code page, so a run tests the rows of its own page and skips the
    // others.
    if (AnsiText::codePage() != page)
        QSKIP("for another code page");
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmWTD window(settings);
    typeRegister(window, QStringLiteral("12"));
    writeValue(window)->setText(text);
    // The box held the whole text: it is refused, not cut.
    QCOMPARE(writeValue(window)->text(), text);
    click(window, QStringLiteral("cmdWrite"));
    QCOMPARE(messages.texts(), QStringList{message});
    QVERIFY(fakes.last()->written().isEmpty());
}

void frmWTDTest::koreanFillsTheFieldInTwoByteCharacters()
{
    if (AnsiText::codePage() != 949)
        QSKIP("for code page 949");
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmWTD window(settings);
    typeRegister(window, QStringLiteral("12"));
    // 14 characters of two bytes and one of one byte make 29, which fills the field exactly and
    // leaves no padding zero.
    writeValue(window)->setText(QString(14, u'도') + u'A');
    click(window, QStringLiteral("cmdWrite"));
    QVERIFY(messages.texts().isEmpty());
    // The field starts at byte 13, behind the header. Comparing hex text keeps a failure readable.
    QCOMPARE(fakes.last()->lastWritten().mid(13, 29).toHex(' '),
             (QByteArray("\xB5\xB5").repeated(14) + 'A').toHex(' '));
}

QTEST_MAIN(frmWTDTest)
#include "frmWTDTest.moc"
