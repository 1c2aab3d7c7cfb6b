/*
 * Checks the byte layout of the run parameter frames without any window or port. Requests are
 * built and compared byte by byte, the expected reply length is computed from the register and the
 * register count, and the reply accessors are run on whole, cut and foreign replies. Register 0
 * stands for all registers in both directions. The accessors report a missing part as an empty
 * optional, which the tables write as -1.
 */
#include "runparams/RunParamFrames.h"
#include "RunParamReplies.h"
#include "link/Frame.h"

#include <QTest>

#include <vector>

using RunParamReplies::rrpReply;

class RunParamFramesTest : public QObject
{
    Q_OBJECT
private slots:
    void rrpRequest_data();
    void rrpRequest();
    void replyLength_data();
    void replyLength();
    void wrpRequest_data();
    void wrpRequest();
    void wrpAllRegistersCarriesSixteenWords();
    void replyAccessors_data();
    void replyAccessors();
};

// Each request is \x02, a three-digit station, "RRP", a comma, a four-digit register and the bytes
// 03 0D 0A. The numbers are padded with zeros: register 12 becomes 30303132. Station 999 with
// register 9999 fills both fields completely.
void RunParamFramesTest::rrpRequest_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("station 1, all") << 1 << 0
                                    << QByteArray("02303031525250"
                                                  "2C30303030"
                                                  "030D0A");
    QTest::newRow("station 485, reg 12") << 485 << 12
                                         << QByteArray("02343835525250"
                                                       "2C30303132"
                                                       "030D0A");
    QTest::newRow("station 999, reg 9999") << 999 << 9999
                                           << QByteArray("02393939525250"
                                                         "2C39393939"
                                                         "030D0A");
}

void RunParamFramesTest::rrpRequest()
{
    QFETCH(int, station);
    QFETCH(int, reg);
    QFETCH(QByteArray, hex);
    QCOMPARE(buildRrpRequest(station, reg).toHex().toUpper(), hex);
}

// A reply takes 19 bytes plus 2 for each word: 19 + 2 * 13 = 45, 19 + 2 * 16 = 51, and 21 for one
// register. The count matters only for register 0, so register 20 of 13 still gives 21.
void RunParamFramesTest::replyLength_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("length");
    QTest::newRow("all of 13") << 0 << 13 << 45;
    QTest::newRow("all of 16") << 0 << 16 << 51;
    QTest::newRow("one of 16") << 7 << 16 << 21;
    QTest::newRow("one of 13") << 13 << 13 << 21;
    QTest::newRow("above the count") << 20 << 13 << 21;
}

void RunParamFramesTest::replyLength()
{
    QFETCH(int, reg);
    QFETCH(int, count);
    QFETCH(int, length);
    QCOMPARE(rrpReplyLength(reg, count), length);
}

// The word follows the second comma as two raw bytes, high byte first: 12500 is 30 D4 and 505 is
// 01 F9.
void RunParamFramesTest::wrpRequest_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("word");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("reg 10, 12500") << 10 << 12500
                                   << QByteArray("02303031575250"
                                                 "2C30303130"
                                                 "2C30D4"
                                                 "030D0A");
    QTest::newRow("reg 11, 505") << 11 << 505
                                 << QByteArray("02303031575250"
                                               "2C30303131"
                                               "2C01F9"
                                               "030D0A");
    QTest::newRow("reg 1, 1") << 1 << 1
                              << QByteArray("02303031575250"
                                            "2C30303031"
                                            "2C0001"
                                            "030D0A");
    // Data bytes equal to the frame's control characters are sent as they are.
    QTest::newRow("reg 16, 0x0203") << 16 << 0x0203
                                    << QByteArray("02303031575250"
                                                  "2C30303136"
                                                  "2C0203"
                                                  "030D0A");
    QTest::newRow("reg 13, 65535") << 13 << 65535
                                   << QByteArray("02303031575250"
                                                 "2C30303133"
                                                 "2CFFFF"
                                                 "030D0A");
}

void RunParamFramesTest::wrpRequest()
{
    QFETCH(int, reg);
    QFETCH(int, word);
    QFETCH(QByteArray, hex);
    // One register takes one word, which gives 16 fixed bytes + 2 = 18.
    QCOMPARE(wrpWordCount(reg), 1);
    const quint16 words[] = {static_cast<quint16>(word)};
    const QByteArray frame = buildWrpRequest(1, reg, words);
    QCOMPARE(frame.size(), 18);
    QCOMPARE(frame.toHex().toUpper(), hex);
}

// Register 0 writes all 16 registers in one frame, with the words back to back and no commas
// between them: 16 + 2 * 16 = 48 bytes.
void RunParamFramesTest::wrpAllRegistersCarriesSixteenWords()
{
    QCOMPARE(wrpWordCount(0), 16);
    std::vector<quint16> words;
    QByteArray data;
    for (int i = 0; i < 16; ++i) {
        // Word i has the high byte i + 1 and the low byte 0x80 + i, from 0x0180 to 0x108F. The two
        // bytes always differ, so a swapped byte order or a word out of place would show.
        words.push_back(static_cast<quint16>(0x0100 * (i + 1) + 0x80 + i));
        data.append(static_cast<char>(i + 1)).append(static_cast<char>(0x80 + i));
    }
    const QByteArray frame = buildWrpRequest(7, 0, words);
    QCOMPARE(frame.size(), 48);
    QCOMPARE(frame, QByteArray("\x02"
                               "007WRP,0000,") +
                        data + "\x03\r\n");
}

void RunParamFramesTest::replyAccessors_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("isRrp");
    QTest::addColumn<int>("echo"); // -1: not there
    // -1: not there. Past the last word the trailer reads as a word too: nothing is validated.
    QTest::addColumn<QList<int>>("words");
    // The echo takes bytes 11 to 14 and the words start at byte 16. These 25 bytes are cut below:
    // the first 19 leave half of word 1, the first 17 half of word 0, and the first 14 break off
    // the echo.
    const QByteArray all = rrpReply("0000", {1, 0x1234, 65535});
    QTest::newRow("one register") << rrpReply("0010", {12345}) << true << 10
                                  << QList<int>{12345, 0x030D, -1};
    QTest::newRow("all registers") << all << true << 0 << QList<int>{1, 0x1234, 65535, 0x030D, -1};
    QTest::newRow("cut inside word 1") << all.first(19) << true << 0 << QList<int>{1, -1};
    QTest::newRow("cut before word 0") << all.first(17) << true << 0 << QList<int>{-1};
    QTest::newRow("cut inside the echo") << all.first(14) << true << -1 << QList<int>{-1};
    // Another command's reply is still read with the RRP layout. It has no words, so byte 16 falls
    // on its closing 0D 0A; only the command echo tells it apart.
    QTest::newRow("write acknowledgement")
        << RunParamReplies::wrpAck("0010") << false << 10 << QList<int>{0x0D0A, -1};
    QTest::newRow("echo cut short") << QByteArray("\x02"
                                                  "001RR")
                                    << false << -1 << QList<int>{-1};
    QTest::newRow("nothing") << QByteArray() << false << -1 << QList<int>{-1};
}

void RunParamFramesTest::replyAccessors()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, isRrp);
    QFETCH(int, echo);
    QFETCH(QList<int>, words);
    // The length of 3 is given explicitly, so the comparison covers exactly the three command
    // letters.
    QCOMPARE((commandEcho(reply) == QByteArrayView(RrpCommand.letters, 3)), isRrp);
    const std::optional<qint32> echoed = registerEcho(RrpCommand, reply);
    QCOMPARE(echoed.value_or(-1), echo);
    // The index is meant to run past the end in most rows; there the accessor must return an empty
    // optional instead of reading outside the reply.
    for (int i = 0; i < words.size(); ++i) {
        const std::optional<quint16> word = replyWord(RrpCommand, reply, i);
        QCOMPARE(word ? int(*word) : -1, words[i]);
    }
}

// Frames need no widgets, so the test runs with a QCoreApplication and no display.
QTEST_GUILESS_MAIN(RunParamFramesTest)
#include "RunParamFramesTest.moc"
