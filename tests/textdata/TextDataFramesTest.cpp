/*
 * Checks the frames that read and write texts: requests are compared byte for byte, and replies
 * are parsed whole, cut short and with more bytes behind them. Qt Test runs each test function
 * once for every row of the _data function named after it. The expected requests are spelled out
 * here instead of being computed, so an error in the builders cannot slip into the expectation as
 * well.
 */
#include "textdata/TextDataFrames.h"
#include "TextReplies.h"

#include <QTest>

using TextReplies::field;
using TextReplies::rtdReply;

class TextDataFramesTest : public QObject
{
    Q_OBJECT
private slots:
    void rtdRequest_data();
    void rtdRequest();
    void wtdRequest_data();
    void wtdRequest();
    void wtdForNoSingleRegisterIsRefused_data();
    void wtdForNoSingleRegisterIsRefused();
    void oneTextReply_data();
    void oneTextReply();
    void rtdEcho_data();
    void rtdEcho();
};

void TextDataFramesTest::rtdRequest_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("station 1, all")
        << 1 << 0 << QByteArray("02 30 30 31 52 54 44 2c 30 30 30 30 03 0d 0a");
    // Numbers are padded with zeros to a fixed width, 42 to 042 and 311 to 0311, so this request
    // is as long as the one above.
    QTest::newRow("station 42, reg 311")
        << 42 << 311 << QByteArray("02 30 34 32 52 54 44 2c 30 33 31 31 03 0d 0a");
}

void TextDataFramesTest::rtdRequest()
{
    QFETCH(int, station);
    QFETCH(int, reg);
    QFETCH(QByteArray, hex);
    QCOMPARE(buildRtdRequest(station, reg).toHex(' '), hex);
}

void TextDataFramesTest::wtdRequest_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray etx = "\x03\r\n";
    // The text field has 29 bytes: ABC takes 3 and zeros fill the other 26.
    QTest::newRow("ABC to register 12")
        << 1 << 12 << QByteArray("ABC")
        << QByteArray::fromHex("02 30 30 31 57 54 44 2C 30 30 31 32 2C 41 42 43") +
               QByteArray(26, '\0') + etx;
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows
    // it; written in one piece, the digits of 007 would become part of the escape.
    QTest::newRow("empty text") << 7 << 1 << QByteArray()
                                << QByteArray("\x02"
                                              "007WTD,0001,") +
                                       QByteArray(29, '\0') + etx;
    // A text of 29 bytes leaves no room for a zero, so its end is given by the field's length
    // alone.
    QTest::newRow("29 bytes, no zero") << 999 << 311 << QByteArray(29, 'z')
                                       << QByteArray("\x02"
                                                     "999WTD,0311,") +
                                              QByteArray(29, 'z') + etx;
}

void TextDataFramesTest::wtdRequest()
{
    QFETCH(int, station);
    QFETCH(int, reg);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    const std::optional<QByteArray> request = buildWtdRequest(station, reg, field(text));
    // QVERIFY leaves the function when there is no request, so the lines below can use it.
    QVERIFY(request);
    // One start byte, 12 characters such as 001WTD,0012, then 29 bytes of text and 3 of trailer
    // make 45.
    QCOMPARE(request->size(), 45);
    QCOMPARE(request->toHex(' '), expected.toHex(' '));
}

void TextDataFramesTest::wtdForNoSingleRegisterIsRefused_data()
{
    QTest::addColumn<int>("reg");
    // Register 0 asks for all texts in a read request, but a write carries one text and needs one
    // register.
    QTest::newRow("all texts") << 0;
    QTest::newRow("negative") << -3;
}

void TextDataFramesTest::wtdForNoSingleRegisterIsRefused()
{
    QFETCH(int, reg);
    QCOMPARE(buildWtdRequest(1, reg, field("ABC")), std::nullopt);
}

void TextDataFramesTest::oneTextReply_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("text"); // empty: no text
    // The header takes 16 bytes and the text 29, so the text is complete at 45 bytes and not at
    // 44. The 3 bytes of trailer are not needed to read it.
    const QByteArray reply = rtdReply("0012", {field("Name")});
    QTest::newRow("whole reply") << reply << QByteArray("Name") + QByteArray(25, '\0');
    QTest::newRow("without trailer") << reply.left(45) << QByteArray("Name") + QByteArray(25, '\0');
    QTest::newRow("one byte short") << reply.left(44) << QByteArray();
    QTest::newRow("header only") << reply.left(16) << QByteArray();
    QTest::newRow("one byte") << QByteArray("\x02") << QByteArray();
    QTest::newRow("nothing") << QByteArray() << QByteArray();
    // The next reply's bytes behind it are not read.
    QTest::newRow("longer block") << reply + rtdReply("0013", {field("Next")})
                                  << QByteArray("Name") + QByteArray(25, '\0');
}

void TextDataFramesTest::oneTextReply()
{
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, text);
    const std::optional<TextField> read = rtdOneText(block);
    // An empty column cannot be confused with a text of zeros, which would still be 29 bytes long.
    if (text.isEmpty())
        QCOMPARE(read, std::nullopt);
    else
        QCOMPARE(read->bytes().toByteArray(), text);
}

void TextDataFramesTest::rtdEcho_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("isRtd");
    QTest::newRow("read reply") << rtdReply("0001", {field("A")}) << true;
    // The frame is well formed; the letters after the station are what makes it no read reply.
    QTest::newRow("write acknowledgement") << QByteArray("\x02"
                                                         "001WTD,OK,0001\x03\r\n")
                                           << false;
    // The block ends before the third letter, so the check has to cope with blocks shorter than
    // the part it looks at.
    QTest::newRow("cut in the letters") << QByteArray("\x02"
                                                      "001RT")
                                        << false;
}

void TextDataFramesTest::rtdEcho()
{
    QFETCH(QByteArray, block);
    QFETCH(bool, isRtd);
    QCOMPARE(isRtdReply(block), isRtd);
}

// Nothing here needs a window, so the test runs on a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TextDataFramesTest)
#include "TextDataFramesTest.moc"
