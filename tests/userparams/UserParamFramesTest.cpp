/*
 * Checks the byte layout of the RUP and WUP frames: the requests that are built, the reply lengths
 * to wait for and the parsing of replies, whole or cut short. Registers travel as four decimal
 * digits and values as 16-bit words with the high byte first. Register 0 in a RUP request stands
 * for all registers. The two parsers differ: the one for reading reports echo and words and
 * tolerates a foreign command name, while the one for writing yields a word or nothing.
 */
#include "userparams/UserParamFrames.h"
#include "UserParamTexts.h"

#include <QTest>

using UserParamTexts::reply;

// Every slot pair is a table and its check. No state is kept between rows, as the functions under
// test are called with plain values and bytes.
class UserParamFramesTest : public QObject
{
    Q_OBJECT
private slots:
    void rupRequest_data();
    void rupRequest();
    void rupReplyLength_data();
    void rupReplyLength();
    void wupRequest_data();
    void wupRequest();
    void readingReply_data();
    void readingReply();
    void writingReply_data();
    void writingReply();
};

void UserParamFramesTest::rupRequest_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QByteArray>("hex");
    // Reads as 02, "001RUP,", "0000", 03 0D 0A. The station is padded to three digits and the
    // register to four.
    QTest::newRow("station 1, all") << 1 << 0 << QByteArray("023030315255502C30303030030D0A");
    QTest::newRow("station 485, reg 312")
        << 485 << 312 << QByteArray("023438355255502C30333132030D0A");
    QTest::newRow("station 1, reg 512") << 1 << 512 << QByteArray("023030315255502C30353132030D0A");
}

void UserParamFramesTest::rupRequest()
{
    QFETCH(int, station);
    QFETCH(int, reg);
    QFETCH(QByteArray, hex);
    QCOMPARE(buildRupRequest(station, reg).toHex().toUpper(), hex);
}

void UserParamFramesTest::rupReplyLength_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("length");
    // The length is 19 bytes plus two for each word: 16 of header and 3 of trailer. For 392
    // registers that makes 19 + 784 = 803, and for a single one 21, whatever the count.
    QTest::newRow("all of 392") << 0 << 392 << 803;
    QTest::newRow("all of 456") << 0 << 456 << 931;
    QTest::newRow("all of 492") << 0 << 492 << 1003;
    QTest::newRow("all of 512") << 0 << 512 << 1043;
    QTest::newRow("one of 512") << 1 << 512 << 21;
    QTest::newRow("one of 392") << 392 << 392 << 21;
}

void UserParamFramesTest::rupReplyLength()
{
    QFETCH(int, reg);
    QFETCH(int, count);
    QFETCH(int, length);
    // The slot has the same name and hides the function, so the call needs the leading ::.
    QCOMPARE(::rupReplyLength(reg, count), length);
}

void UserParamFramesTest::wupRequest_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QByteArray>("hex");
    // 12500 is 0x30D4 and is sent as the two raw bytes 30 D4, not as digits.
    QTest::newRow("station 1, reg 2, 12500")
        << 1 << 2 << 12500 << QByteArray("023030315755502C303030322C30D4030D0A");
    QTest::newRow("station 485, reg 75, 650")
        << 485 << 75 << 650 << QByteArray("023438355755502C303037352C028A030D0A");
    // The word may hold any byte value, so the frame has a fixed length and its end cannot be
    // found by looking for 03.
    QTest::newRow("highest word") << 1 << 2 << 65535
                                  << QByteArray("023030315755502C303030322CFFFF030D0A");
    QTest::newRow("word 0") << 1 << 133 << 0 << QByteArray("023030315755502C303133332C0000030D0A");
}

void UserParamFramesTest::wupRequest()
{
    QFETCH(int, station);
    QFETCH(int, reg);
    QFETCH(int, raw);
    QFETCH(QByteArray, hex);
    const QByteArray request = buildWupRequest(station, reg, static_cast<quint16>(raw));
    QCOMPARE(request.toHex().toUpper(), hex);
    // The acknowledgement the writer waits for is as long as the request.
    QCOMPARE(request.size(), WupReplyLength);
}

void UserParamFramesTest::readingReply_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<int>("echo");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QList<quint16>>("words");

    QList<quint16> all512;
    // The highest value is 511 * 128 = 65408, which still fits 16 bits, so all words differ. Word
    // 1 is 0x0080 and would show swapped bytes as 0x8000.
    for (int i = 0; i < 512; ++i)
        all512 << static_cast<quint16>(i * 128);
    QTest::newRow("one register, FF FF")
        << reply("RUP", "0002", {65535}) << 512 << true << 2 << false << QList<quint16>{65535};
    // The reading window does not look at the command echo.
    QTest::newRow("one register, other echo")
        << reply("XYZ", "0007", {300}) << 512 << true << 7 << false << QList<quint16>{300};
    QTest::newRow("all 512") << reply("RUP", "0000", all512) << 512 << true << 0 << true << all512;
    // The last three bytes of a cut reply may be its trailer, never a word.
    QTest::newRow("all, cut after 3 words") << reply("RUP", "0000", all512).left(16 + 6 + 3) << 512
                                            << true << 0 << true << all512.mid(0, 3);
    // 24 bytes leave 5 after the same deduction, so two words count and the odd byte is dropped.
    QTest::newRow("all, cut one byte later") << reply("RUP", "0000", all512).left(16 + 6 + 2) << 512
                                             << true << 0 << true << all512.mid(0, 2);
    // The register count caps the words, even when the reply carries more.
    QTest::newRow("all of 392 from a longer reply")
        << reply("RUP", "0000", all512) << 392 << true << 0 << true << all512.mid(0, 392);
    // The echo is complete, so the reply still parses, but with an empty word list. In the next
    // row two digits of the echo are missing and there is no result at all.
    QTest::newRow("one register, word cut")
        << reply("RUP", "0002", {65535}).left(17) << 512 << true << 2 << false << QList<quint16>{};
    QTest::newRow("echo cut") << QByteArray("\x02"
                                            "001RUP,OK,00")
                              << 512 << false << 0 << false << QList<quint16>{};
}

void UserParamFramesTest::readingReply()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(bool, parsed);
    QFETCH(int, echo);
    QFETCH(bool, all);
    QFETCH(QList<quint16>, words);
    const std::optional<RegisterReadReply> got = parseRupReply(bytes, count);
    QCOMPARE(got.has_value(), parsed);
    // For a row without a result the remaining columns are only placeholders. The comparison above
    // has already confirmed that none was expected.
    if (!got)
        return;
    QCOMPARE(got->registerEcho, echo);
    QCOMPARE(got->allRegisters, all);
    QCOMPARE(got->words, words);
}

void UserParamFramesTest::writingReply_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("word");
    QTest::newRow("RUP reply") << reply("RUP", "0075", {650}) << true << 650;
    // In this 18-byte frame CR LF stand where a RUP reply has its word. Going by position alone
    // would give 0x0D0A, or 3338, so the parser must return nothing here.
    QTest::newRow("WUP acknowledgement") << QByteArray("\x02"
                                                       "001WUP,OK,0075\x03\r\n")
                                         << false << 0;
    // 17 bytes hold the header and only the first half of the word, and half a word must not pass
    // for a value.
    QTest::newRow("RUP reply cut before its word")
        << reply("RUP", "0075", {650}).left(17) << false << 0;
    QTest::newRow("cut inside the echo") << QByteArray("\x02"
                                                       "001RU")
                                         << false << 0;
}

void UserParamFramesTest::writingReply()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    QFETCH(int, word);
    const std::optional<quint16> got = parseWupWindowReply(bytes);
    QCOMPARE(got.has_value(), read);
    // The word column is compared only when a word was read; the 0 in the other rows is a
    // placeholder.
    if (got)
        QCOMPARE(*got, word);
}

QTEST_GUILESS_MAIN(UserParamFramesTest)
#include "UserParamFramesTest.moc"
