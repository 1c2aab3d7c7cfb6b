// The simulator's request parsing, state and reply building, without a line.
#include "ControllerModel.h"
#include "DisplayRenderer.h"
#include "RequestFramer.h"
#include "Responder.h"
#include "UserParamMap.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace vq742sim;

namespace {

// Puts a comma before each field, so callers pass bare numbers, and leaves the data as it is, even
// if it holds frame bytes. Requests with a missing comma have to be written out by hand.
QByteArray frame(const char *station, const char *command, const QList<QByteArray> &fields = {})
{
    QByteArray f = QByteArray(1, '\x02') + station + command;
    for (const QByteArray &field : fields)
        f += ',' + field;
    return f + "\x03\r\n";
}

// Register values as they travel, high byte first: 0x0203 becomes the bytes 02 03.
QByteArray words(std::initializer_list<quint16> values)
{
    QByteArray out;
    for (const quint16 v : values)
        out += char(v >> 8), out += char(v & 0xFF);
    return out;
}

// Gives each register a value of its own, 40, 41, 42 and so on for a first of 40, so that words
// stored one place off do not compare equal.
QByteArray wordRun(int count, quint16 first)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += words({quint16(first + i)});
    return out;
}

// Feeds a byte stream through framing and answering, as the line would, and returns
// every reply in order.
QList<QByteArray> exchange(ControllerModel &model, const QByteArray &stream,
                           const std::vector<int> &stations = {1})
{
    // A new framer for each call: bytes left over from one exchange cannot reach the next, while
    // the model keeps what was written.
    RequestFramer framer;
    framer.feed(std::span(reinterpret_cast<const std::uint8_t *>(stream.constData()),
                          std::size_t(stream.size())));
    QList<QByteArray> replies;
    // A frame that gets no answer, such as one for another station, adds nothing to the list, so
    // the number of replies is itself something to test.
    auto answerFrame = [&](const Bytes &f) {
        if (const auto reply = answerRequest(model, stations, f))
            replies.append(QByteArray(reinterpret_cast<const char *>(reply->bytes.data()),
                                      qsizetype(reply->bytes.size())));
    };
    // The stream ends in a pause, so a frame that stopped short is given up at the end.
    for (;;) {
        while (const auto f = framer.next())
            answerFrame(*f);
        // Reached when no complete frame is left. What flushIdle gives up goes to the responder as
        // well, and the loop then starts again, because whole frames may stand behind the broken
        // one. It ends when there is nothing left to give up.
        const auto f = framer.flushIdle();
        if (!f)
            return replies;
        answerFrame(*f);
    }
}

// Gives an empty array unless there is exactly one reply, so a missing answer and a surplus one
// both fail the caller's check of length or content.
QByteArray only(ControllerModel &model, const QByteArray &request)
{
    const QList<QByteArray> replies = exchange(model, request);
    return replies.size() == 1 ? replies.front() : QByteArray();
}

// Takes the parsed value without a check, so it must be given a text that parseFirmware accepts.
Firmware fw(const QString &text)
{
    return *parseFirmware(text.toStdString());
}

quint16 wordAt(const QByteArray &reply, int offset)
{
    // The casts to quint8 matter where char is signed: 0xC8 would otherwise become negative and
    // fill the high bits. 0x32 and 0xC8 give 13000.
    return quint16(quint8(reply[offset]) << 8 | quint8(reply[offset + 1]));
}

// The words of an all-register read reply, register 1 first.
QList<quint16> replyWords(const QByteArray &reply, int dataOffset)
{
    QList<quint16> out;
    // Stops before the three trailer bytes. A reply of 1043 bytes with data from 16 gives (1043 -
    // 16 - 3) / 2 = 512 words.
    for (int at = dataOffset; at + 2 <= reply.size() - 3; at += 2)
        out.append(wordAt(reply, at));
    return out;
}

// A time register holds hours and minutes as one number, 130 for 1:30.
bool isHourMin(quint16 raw)
{
    // Looks at the minutes alone: 130 passes with 30, 175 fails with 75. The hours are not limited
    // here.
    return raw % 100 < 60;
}

// The 16-byte answer to a request that is not carried out. In the rows below, 01 goes with an
// unknown command, 02 with a wrong form or length, and 03 with a number out of range.
QByteArray refusal(const char *command, const char *code)
{
    return QByteArray("\x02"
                      "001") +
           command + ",NG," + code + "\x03\r\n";
}

} // namespace

class TestSimProtocol : public QObject
{
    Q_OBJECT

private slots:
    void replyLength_data();
    void replyLength();
    void replyHeaderEchoes_data();
    void replyHeaderEchoes();
    void whoNamesTheFirmware_data();
    void whoNamesTheFirmware();
    void writeThenReadBack_data();
    void writeThenReadBack();
    void refusedRequests_data();
    void refusedRequests();
    void framingSurvivesSplitsAndNoise();
    void garbageNeverStopsTheAnswers();
    void presentValuesFollowSetPoints();
    void displayIsSentBottomRowFirst();
    void userParamMap_data();
    void userParamMap();
    void userParamsLookBelievable_data();
    void userParamsLookBelievable();
    void patternsLookLikePrograms_data();
    void patternsLookLikePrograms();
    void textsHaveNames_data();
    void textsHaveNames();
};

void TestSimProtocol::replyLength_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("length");

    struct Gate
    {
        const char *firmware;
        // The lengths that depend on the firmware. An all-register read has 16 bytes before the
        // data and 3 after: 16 + 2 * 13 + 3 = 45 with 13 run parameters and 51 with 16. In the
        // same way 803 stands for 392 user parameters, and 9038 for 311 texts of 29 bytes.
        int rcv, rrpAll, rupAll, rtdAll;
    };
    const Gate gates[] = {{"1.60", 49, 51, 803, 9038},
                          {"1.81", 59, 45, 931, 9038},
                          {"2.09", 59, 45, 1003, 9038},
                          {"2.20", 59, 45, 1043, 3238}};
    for (const Gate &g : gates) {
        const int n = runParamCount(fw(g.firmware));
        const QByteArray text29(29, 'x');
        // The numbers asked for have to exist in all four versions, so they stop at the smallest
        // limits: user parameter 392, run parameter 13, pattern 100, text 111. Each number echoed
        // adds four digits, and a comma if data follows: a single pattern register takes 11 + 10 +
        // 2 + 3 = 26 bytes, the answer to its write 11 + 9 + 3 = 23.
        const struct
        {
            const char *name;
            QByteArray request;
            int length;
        } rows[] = {
            {"RCV", frame("001", "RCV"), g.rcv},
            {"RCS", frame("001", "RCS"), 76814},
            {"RRP one", frame("001", "RRP", {"0013"}), 21},
            {"RRP all", frame("001", "RRP", {"0000"}), g.rrpAll},
            {"WRP one", frame("001", "WRP", {"0010", words({12500})}), 18},
            {"WRP all", frame("001", "WRP", {"0000", wordRun(16, 1)}), 18},
            {"RUP one", frame("001", "RUP", {"0392"}), 21},
            {"RUP all", frame("001", "RUP", {"0000"}), g.rupAll},
            {"WUP", frame("001", "WUP", {"0002", words({12500})}), 18},
            {"RPD one", frame("001", "RPD", {"0100", "0081"}), 26},
            {"RPD all", frame("001", "RPD", {"0001", "0000"}), 186},
            {"WPD one", frame("001", "WPD", {"0012", "0071", words({32550})}), 23},
            {"WPD all", frame("001", "WPD", {"0012", "0000", wordRun(81, 7)}), 23},
            {"RSD one", frame("001", "RSD", {"0005", "0003", "0001"}), 31},
            {"RSD all", frame("001", "RSD", {"0100", "0100", "0000"}), 87},
            {"WSD one", frame("001", "WSD", {"0001", "0002", "0001", words({12500})}), 28},
            {"WSD all", frame("001", "WSD", {"0001", "0002", "0000", wordRun(29, 3)}), 28},
            {"RTD one", frame("001", "RTD", {"0111"}), 48},
            {"RTD all", frame("001", "RTD", {"0000"}), g.rtdAll},
            {"WTD", frame("001", "WTD", {"0012", text29}), 18},
        };
        for (const auto &r : rows)
            QTest::addRow("%s %s", g.firmware, r.name) << g.firmware << r.request << r.length;
        // Register 16 is there only in versions with 16 run parameters; elsewhere the request
        // would be refused.
        if (n == 16)
            QTest::addRow("%s RRP run time", g.firmware)
                << g.firmware << frame("001", "RRP", {"0016"}) << 21;
    }
}

void TestSimProtocol::replyLength()
{
    QFETCH(QString, firmware);
    QFETCH(QByteArray, request);
    QFETCH(int, length);
    ControllerModel model(fw(firmware));
    const QByteArray reply = only(model, request);
    QCOMPARE(reply.size(), length);
    // STX, station and command come back unchanged, so a caller can tell which request is being
    // answered.
    QCOMPARE(reply.left(7), request.left(7));
    QCOMPARE(reply.mid(7, 4), QByteArray(",OK,"));
    QVERIFY(reply.endsWith("\x03\r\n"));
}

// The bytes between the header and the data echo the request's numbers.
void TestSimProtocol::replyHeaderEchoes_data()
{
    QTest::addColumn<QByteArray>("request");
    // The last byte of the echo tells the two kinds apart: a comma after the numbers of a read,
    // where data follows, and ETX after those of a write, where the reply ends.
    QTest::addColumn<QByteArray>("echo");

    QTest::newRow("RRP") << frame("001", "RRP", {"0007"}) << QByteArray("0007,");
    QTest::newRow("RUP all") << frame("001", "RUP", {"0000"}) << QByteArray("0000,");
    QTest::newRow("WUP") << frame("001", "WUP", {"0312", words({1})}) << QByteArray("0312\x03");
    QTest::newRow("RPD") << frame("001", "RPD", {"0005", "0008"}) << QByteArray("0005,0008,");
    QTest::newRow("WPD") << frame("001", "WPD", {"0012", "0071", words({1})})
                         << QByteArray("0012,0071\x03");
    QTest::newRow("RSD") << frame("001", "RSD", {"0005", "0003", "0000"})
                         << QByteArray("0005,0003,0000,");
    QTest::newRow("WSD") << frame("001", "WSD", {"0001", "0002", "0029", words({1})})
                         << QByteArray("0001,0002,0029\x03");
    QTest::newRow("RTD") << frame("001", "RTD", {"0009"}) << QByteArray("0009,");
}

void TestSimProtocol::replyHeaderEchoes()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, echo);
    ControllerModel model(Firmware{});
    // The echo starts at byte 11, after STX, station, command and ",OK,". Its length comes from
    // the row, so the data behind it does not matter.
    QCOMPARE(only(model, request).mid(11, echo.size()), echo);
}

void TestSimProtocol::whoNamesTheFirmware_data()
{
    QTest::addColumn<QString>("firmware");
    for (const char *f : {"1.60", "1.81", "2.09", "2.20"})
        QTest::newRow(f) << QString(f);
}

void TestSimProtocol::whoNamesTheFirmware()
{
    QFETCH(QString, firmware);
    ControllerModel model(fw(firmware));
    const QByteArray reply = only(model, frame("001", "WHO"));
    QVERIFY(reply.endsWith("\x03\r\n"));
    // Takes off 11 bytes in front and 3 behind, 14 together, which leaves the text of the answer.
    const QList<QByteArray> tokens = reply.mid(11, reply.size() - 14).split(' ');
    // Two spaces in a row, or one at either end, would give an empty token and shift the places a
    // reader counts on.
    QVERIFY(!tokens.contains(QByteArray()));
    const qsizetype at = tokens.indexOf("F/W");
    QVERIFY(at >= 0 && at + 1 < tokens.size());
    // One character stands before the version number in the token after "F/W", so the comparison
    // starts at the second.
    QCOMPARE(tokens[at + 1].mid(1), firmware.toLatin1());
}

void TestSimProtocol::writeThenReadBack_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("read");
    // Where the data starts in the reply to the read: 16 after one echoed number, 21 after two, 26
    // after three.
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");

    // Data that holds STX, LF and a whole ETX CR LF must not end the request early.
    const QByteArray awkward = words({0x0203, 0x0D0A, 0x0A02});
    // A write of all run parameters carries 16 words, here 3 + 13, even to a controller with 13
    // registers. The row for 2.20 therefore expects just the first 26 bytes back.
    QByteArray runAll = awkward + wordRun(13, 40);
    // Fills the field exactly: 12 bytes of text and 17 zero bytes make 29. The STX, ETX, CR and LF
    // inside are data and must come back as such.
    QByteArray text = QByteArray("CHAMBER \x02\x03\r\n") + QByteArray(17, '\0');

    QTest::newRow("WRP one") << "2.20" << frame("001", "WRP", {"0012", words({13000})})
                             << frame("001", "RRP", {"0012"}) << 16 << words({13000});
    QTest::newRow("WRP all, 13 registers")
        << "2.20" << frame("001", "WRP", {"0000", runAll}) << frame("001", "RRP", {"0000"}) << 16
        << runAll.left(26);
    QTest::newRow("WRP run time") << "1.60" << frame("001", "WRP", {"0014", words({7})})
                                  << frame("001", "RRP", {"0014"}) << 16 << words({7});
    QTest::newRow("WUP last") << "2.20" << frame("001", "WUP", {"0512", awkward.left(2)})
                              << frame("001", "RUP", {"0512"}) << 16 << awkward.left(2);
    // The last of 456 registers, so its word stands at 16 + 2 * 455 = 926. A map with one register
    // too few would leave the trailer there.
    QTest::newRow("WUP seen in all")
        << "1.81" << frame("001", "WUP", {"0456", words({0xFFFF})}) << frame("001", "RUP", {"0000"})
        << 16 + 2 * 455 << words({0xFFFF});
    QTest::newRow("WPD one") << "2.20" << frame("001", "WPD", {"0100", "0081", words({0x030D})})
                             << frame("001", "RPD", {"0100", "0081"}) << 21 << words({0x030D});
    // The frame bytes come first here, followed by 78 more words, 81 in all. A framer that stops
    // at the first ETX CR LF would take this for a very short write.
    QByteArray pattern = awkward + wordRun(78, 100);
    QTest::newRow("WPD all") << "2.09" << frame("001", "WPD", {"0300", "0000", pattern})
                             << frame("001", "RPD", {"0300", "0000"}) << 21 << pattern;
    QTest::newRow("WSD one") << "2.20"
                             << frame("001", "WSD", {"0100", "0100", "0029", words({0x0A03})})
                             << frame("001", "RSD", {"0100", "0100", "0029"}) << 26
                             << words({0x0A03});
    // Here the awkward words come last, right before the real trailer, so the framer has to find
    // the true end by length.
    QByteArray segment = wordRun(26, 9) + awkward;
    QTest::newRow("WSD all") << "1.60" << frame("001", "WSD", {"0300", "0001", "0000", segment})
                             << frame("001", "RSD", {"0300", "0001", "0000"}) << 26 << segment;
    QTest::newRow("WTD one") << "2.20" << frame("001", "WTD", {"0111", text})
                             << frame("001", "RTD", {"0111"}) << 16 << text;
    QTest::newRow("WTD seen in all") << "2.09" << frame("001", "WTD", {"0001", text})
                                     << frame("001", "RTD", {"0000"}) << 16 << text;
}

void TestSimProtocol::writeThenReadBack()
{
    QFETCH(QString, firmware);
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, read);
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);
    ControllerModel model(fw(firmware));
    // The write and the read go in as one stream without a pause. If the write were ended too
    // early or too late, the read would suffer too, and the count of two replies would fail.
    const QList<QByteArray> replies = exchange(model, write + read);
    QCOMPARE(replies.size(), 2);
    QCOMPARE(replies[0].mid(7, 4), QByteArray(",OK,"));
    QCOMPARE(replies[1].mid(offset, expected.size()), expected);
}

void TestSimProtocol::refusedRequests_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply"); // empty: no answer

    QTest::newRow("RRP 14 with 13 registers")
        << "1.81" << frame("001", "RRP", {"0014"}) << refusal("RRP", "03");
    QTest::newRow("RRP 17 with 16 registers")
        << "1.60" << frame("001", "RRP", {"0017"}) << refusal("RRP", "03");
    QTest::newRow("RUP 513") << "2.20" << frame("001", "RUP", {"0513"}) << refusal("RUP", "03");
    QTest::newRow("RUP 493 on 2.09")
        << "2.09" << frame("001", "RUP", {"0493"}) << refusal("RUP", "03");
    QTest::newRow("RUP 393 on 1.60")
        << "1.60" << frame("001", "RUP", {"0393"}) << refusal("RUP", "03");
    // Register 0 stands for all registers in a read, but the same number is refused in a write of
    // user parameters. Texts are treated alike further down, while run parameters, patterns and
    // segments can be written all at once.
    QTest::newRow("WUP all") << "2.20" << frame("001", "WUP", {"0000", words({1})})
                             << refusal("WUP", "03");
    QTest::newRow("RPD pattern 101 with 100 patterns")
        << "2.20" << frame("001", "RPD", {"0101", "0000"}) << refusal("RPD", "03");
    QTest::newRow("RPD pattern 0")
        << "2.09" << frame("001", "RPD", {"0000", "0001"}) << refusal("RPD", "03");
    QTest::newRow("RPD register 82")
        << "2.09" << frame("001", "RPD", {"0001", "0082"}) << refusal("RPD", "03");
    QTest::newRow("RSD segment 101")
        << "2.20" << frame("001", "RSD", {"0001", "0101", "0001"}) << refusal("RSD", "03");
    QTest::newRow("RSD register 30")
        << "2.20" << frame("001", "RSD", {"0001", "0001", "0030"}) << refusal("RSD", "03");
    // 11 other texts come before the pattern names, so 100 names end at register 111 and 112 is
    // the first one refused.
    QTest::newRow("RTD 112 with 100 names")
        << "2.20" << frame("001", "RTD", {"0112"}) << refusal("RTD", "03");
    QTest::newRow("RTD 312") << "1.81" << frame("001", "RTD", {"0312"}) << refusal("RTD", "03");
    QTest::newRow("WTD all") << "2.20" << frame("001", "WTD", {"0000", QByteArray(29, 'a')})
                             << refusal("WTD", "03");
    QTest::newRow("WTD short text")
        << "2.20" << frame("001", "WTD", {"0001", "abc"}) << refusal("WTD", "02");
    // 13 words would fit the 13 registers of this version, but the request has to carry 16 all the
    // same.
    QTest::newRow("WRP all with 13 words")
        << "2.20" << frame("001", "WRP", {"0000", wordRun(13, 1)}) << refusal("WRP", "02");
    QTest::newRow("WRP without data")
        << "2.20" << frame("001", "WRP", {"0005"}) << refusal("WRP", "02");
    QTest::newRow("WPD one with two words")
        << "2.20" << frame("001", "WPD", {"0001", "0001", wordRun(2, 1)}) << refusal("WPD", "02");
    QTest::newRow("letter in register")
        << "2.20" << frame("001", "RRP", {"00a1"}) << refusal("RRP", "02");
    QTest::newRow("short register")
        << "2.20" << frame("001", "RUP", {"001"}) << refusal("RUP", "02");
    // Written out by hand, since frame() puts a comma before each field.
    QTest::newRow("missing comma") << "2.20"
                                   << QByteArray("\x02"
                                                 "001RRP0001\x03\r\n")
                                   << refusal("RRP", "02");
    QTest::newRow("field on WHO") << "2.20" << frame("001", "WHO", {"0001"})
                                  << refusal("WHO", "02");
    QTest::newRow("RSD missing a field")
        << "2.20" << frame("001", "RSD", {"0001", "0001"}) << refusal("RSD", "02");
    QTest::newRow("unknown command") << "2.20" << frame("001", "XYZ") << refusal("XYZ", "01");
    QTest::newRow("lower-case command") << "2.20" << frame("001", "who") << refusal("who", "01");
    QTest::newRow("other station") << "2.20" << frame("002", "WHO") << QByteArray();
    // Another station's request gets no answer even when it is wrong: a refusal would speak on the
    // line in that station's place.
    QTest::newRow("other station, bad request") << "2.20" << frame("002", "XYZ") << QByteArray();
    QTest::newRow("letter in station") << "2.20" << frame("0a1", "WHO") << QByteArray();
    QTest::newRow("no STX") << "2.20" << frame("001", "WHO").mid(1) << QByteArray();
    // Without its trailer the request runs straight into the one that follows. It must be dropped
    // there without taking the good request with it.
    QTest::newRow("no trailer") << "2.20" << frame("001", "WHO").chopped(3) << QByteArray();
}

void TestSimProtocol::refusedRequests()
{
    QFETCH(QString, firmware);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    ControllerModel model(fw(firmware));
    // A request that follows is still answered.
    const QByteArray next = frame("001", "RRP", {"0001"});
    // The good request comes directly after the one under test, with no pause to help the framer
    // find its start.
    QList<QByteArray> replies = exchange(model, request + next);
    QVERIFY(!replies.isEmpty());
    // takeLast checks the answer to the good request and removes it, so what is left has to be the
    // expected refusal or nothing at all.
    QCOMPARE(replies.takeLast().size(), 21);
    QCOMPARE(replies, reply.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{reply});
}

void TestSimProtocol::framingSurvivesSplitsAndNoise()
{
    ControllerModel model(Firmware{});
    const QByteArray who = frame("001", "WHO");
    const QByteArray write =
        frame("001", "WRP", {"0000", words({0x0203, 0x0D0A}) + wordRun(14, 1)});
    // Line noise with a trailer in it, a WHO broken off after five bytes, a whole WHO, a write
    // with frame bytes in its data, then more noise and a last WHO.
    const QByteArray stream = "\xFF\x03\r\n" + who.left(5) + who + write + "noise" + who;

    RequestFramer framer;
    int answered = 0;
    for (const char c : stream) {
        const std::uint8_t b = std::uint8_t(c);
        // Fed byte by byte, each frame is split at all possible places. The span points to a local
        // that is gone after this round, so the framer must keep its own copy.
        framer.feed(std::span(&b, 1));
        while (const auto f = framer.next())
            answered += answerRequest(model, {1}, *f).has_value();
    }
    // The broken-off WHO is dropped at the next STX; the others are answered.
    QCOMPARE(answered, 3);
    // The two words hold the bytes 02 03 0D 0A, a whole trailer among them. Finding both in the
    // model shows that the write was not ended there.
    QCOMPARE(model.runParam(1), 0x0203);
    QCOMPARE(model.runParam(2), 0x0D0A);
}

void TestSimProtocol::garbageNeverStopsTheAnswers()
{
    // Random bytes with frame-like pieces among them, a pause, then a good request.
    QRandomGenerator random(742);
    // Random bytes alone would seldom look like a request. These beginnings lead the framer into
    // long writes whose data never comes, where a good request could be swallowed.
    const QByteArray pieces[] = {
        "\x02",      "\x03\r\n", "001", "WRP,0000,", "WTD,0001,", "RSD,", "WSD,0001,0001,0000,",
        "RPD,0001,", ","};
    const QByteArray good = frame("001", "RRP", {"0010"});
    ControllerModel model(Firmware{});
    // One framer and one model serve all 2000 rounds, so damage left by one round would show in a
    // later one.
    RequestFramer framer;
    auto feed = [&](const QByteArray &bytes) {
        framer.feed(std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                              std::size_t(bytes.size())));
        // Holds the answer to the last frame found, and stays empty if there was none or it got no
        // answer.
        std::optional<Reply> last;
        while (const auto f = framer.next())
            last = answerRequest(model, {1}, *f);
        return last;
    };
    for (int round = 0; round < 2000; ++round) {
        QByteArray junk;
        for (int i = 0; i < 12; ++i) {
            if (random.bounded(2))
                junk += pieces[random.bounded(int(std::size(pieces)))];
            else
                junk += char(random.bounded(256));
        }
        feed(junk);
        // Plays the pause on the line. Each broken frame given up may uncover whole ones behind
        // it, which feed({}) takes out without adding bytes. The loop must run until nothing is
        // left, or the good request could be read as the data of an unfinished write.
        while (const auto f = framer.flushIdle()) {
            answerRequest(model, {1}, *f);
            feed({});
        }
        const auto reply = feed(good);
        QVERIFY(reply);
        QCOMPARE(reply->bytes.size(), std::size_t(21));
    }
}

void TestSimProtocol::presentValuesFollowSetPoints()
{
    // Version 1.60 has 16 run parameters; the run time read below is register 14, which versions
    // with 13 do not have.
    ControllerModel model(fw("1.60"));
    const QList<QByteArray> writes =
        exchange(model, frame("001", "WRP", {"0012", words({13000})}) +
                            frame("001", "WRP", {"0013", words({800})}));
    QCOMPARE(writes.size(), 2);
    const CurrentValues before = model.currentValues();
    const int hoursBefore = model.runParam(14);

    // An hour in seconds: long enough for the present values to settle near the new set points,
    // and exactly one step of the run hours.
    model.advance(3600);
    const CurrentValues after = model.currentValues();
    QCOMPARE(after.tSv, quint16(13000));
    QCOMPARE(after.hSv, quint16(800));
    // Being near the set point is not enough: the value has to be nearer than before, which shows
    // that it moved.
    QVERIFY(qAbs(after.tPv - 13000) < qAbs(before.tPv - 13000));
    QVERIFY(qAbs(after.tPv - 13000) < 20);
    QVERIFY(qAbs(after.hPv - 800) < 5);
    QCOMPARE(model.runParam(14), hoursBefore + 1);
    QCOMPARE(after.runHours, quint16(hoursBefore + 1));

    // Stopped, the run time holds.
    exchange(model, frame("001", "WRP", {"0001", words({0})}));
    model.advance(3600);
    QCOMPARE(model.runParam(14), hoursBefore + 1);
}

void TestSimProtocol::displayIsSentBottomRowFirst()
{
    ControllerModel model(Firmware{});
    const QByteArray reply = only(model, frame("001", "RCS"));
    QCOMPARE(reply.size(), 76814);
    // The picture has its red block in the top-left corner, inside the white frame.
    auto pixelOnScreen = [&](int x, int y) {
        // Row 0 of the screen is the last one sent, so y is turned round: y = 0 reads the row at
        // DisplayHeight - 1, and the bottom row follows directly after the 11 header bytes.
        return quint8(reply[11 + (DisplayHeight - 1 - y) * DisplayWidth + x]);
    };
    QCOMPARE(pixelOnScreen(10, 10), PixelRed);
    // The same spot mirrored to the bottom. Were the rows sent top first, the red block would turn
    // up here. The white corners below look the same either way and say nothing about the order.
    QCOMPARE(pixelOnScreen(10, DisplayHeight - 11) == PixelRed, false);
    QCOMPARE(pixelOnScreen(0, 0), PixelWhite);
    QCOMPARE(pixelOnScreen(DisplayWidth - 1, DisplayHeight - 1), PixelWhite);
}

// Lets the test columns hold a scale. It stands at global scope, where the macro needs it; the
// using directive above makes the short name known.
Q_DECLARE_METATYPE(UserParamScale)

// Scales as the controller's register maps give them, against their boundaries.
void TestSimProtocol::userParamMap_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<int>("reg");
    QTest::addColumn<UserParamScale>("scale");

    using S = UserParamScale;
    // The rows lie mostly at the edges of register ranges, where an index one off shows: on 2.20,
    // register 45 is the last of one scale and 46 is plain. 2.20 and 2.19 use different maps, so
    // 156 changes its scale between them. The unidentified version 0 gets the older map.
    const struct
    {
        const char *firmware;
        int reg;
        S scale;
    } rows[] = {
        {"2.20", 1, S::Plain},
        {"2.20", 2, S::Div100Minus100},
        {"2.20", 34, S::Div10Minus200},
        {"2.20", 45, S::Div10Minus200},
        {"2.20", 46, S::Plain},
        {"2.20", 75, S::Div100Minus5},
        {"2.20", 107, S::Div100Minus300},
        {"2.20", 156, S::Div10Minus3000},
        {"2.20", 162, S::Div10Minus1000},
        {"2.20", 301, S::Div10Minus1000},
        {"2.20", 302, S::Div10},
        {"2.20", 306, S::Div100},
        {"2.20", 307, S::Div10},
        {"2.20", 309, S::Div10},
        {"2.20", 430, S::Div100},
        {"2.20", 433, S::Div10},
        {"2.20", 434, S::Div100},
        {"2.20", 470, S::Div100},
        {"2.20", 497, S::Div100},
        {"2.20", 498, S::Plain},
        {"2.20", 502, S::Div100Minus100},
        {"2.20", 505, S::Div100Minus100},
        {"2.20", 510, S::Plain},
        {"2.20", 512, S::Plain},
        {"2.19", 2, S::Div100Minus100},
        {"2.19", 57, S::Div100Minus5},
        {"2.19", 90, S::Div100Minus300},
        {"2.19", 133, S::Minus3000},
        {"2.19", 139, S::Div10Minus1000},
        {"2.19", 156, S::Plain},
        {"2.19", 243, S::Div10},
        {"2.19", 265, S::Div100},
        {"2.19", 268, S::Div10},
        {"2.19", 389, S::Div100},
        {"2.19", 392, S::Div10},
        {"2.19", 393, S::Div100},
        {"2.19", 456, S::Div100},
        {"2.19", 457, S::Div10Minus200},
        {"2.19", 470, S::Div10Minus200},
        {"2.19", 492, S::Div10Minus200},
        {"1.60", 34, S::Div100Minus100},
        {"0", 133, S::Minus3000},
    };
    for (const auto &r : rows)
        QTest::addRow("%s reg %d", r.firmware, r.reg) << r.firmware << r.reg << r.scale;
}

void TestSimProtocol::userParamMap()
{
    QFETCH(QString, firmware);
    QFETCH(int, reg);
    QFETCH(UserParamScale, scale);
    QCOMPARE(userParamScale(fw(firmware), reg), scale);
}

// Read through the protocol, every register shows a value a working chamber could hold.
void TestSimProtocol::userParamsLookBelievable_data()
{
    QTest::addColumn<QString>("firmware");
    for (const char *f : {"1.60", "1.81", "2.09", "2.20"})
        QTest::newRow(f) << QString(f);
}

void TestSimProtocol::userParamsLookBelievable()
{
    QFETCH(QString, firmware);
    struct Band
    {
        // A raw value becomes raw / divisor - offset and must lie between low and high, both
        // included. For Div100Minus100 a raw 12500 gives 125 - 100 = 25, inside 20 to 30.
        double divisor, offset, low, high;
    };
    const auto band = [](UserParamScale s) -> Band {
        switch (s) {
        case UserParamScale::Plain:
            return {1, 0, 0, 10};
        case UserParamScale::Div100:
            return {100, 0, 0.5, 3};
        case UserParamScale::Div10:
            return {10, 0, 40, 60};
        case UserParamScale::Div100Minus100:
            return {100, 100, 20, 30};
        case UserParamScale::Div10Minus200:
            return {10, 200, 0, 5};
        case UserParamScale::Div100Minus5:
            return {100, 5, 0, 1};
        case UserParamScale::Div100Minus300:
            return {100, 300, -1, 1};
        case UserParamScale::Div10Minus1000:
            return {10, 1000, -1, 1};
        case UserParamScale::Div10Minus3000:
            return {10, 3000, -1, 1};
        case UserParamScale::Minus3000:
            return {1, 3000, -1, 1};
        }
        // A scale the switch does not name gets a band that only a raw 0 fits, so it shows up as a
        // failure.
        return {1, 0, 0, 0};
    };
    const Firmware f = fw(firmware);
    ControllerModel model(f);
    const QList<quint16> values = replyWords(only(model, frame("001", "RUP", {"0000"})), 16);
    QCOMPARE(values.size(), userParamCount(f));
    QSet<quint16> distinct;
    for (int reg = 1; reg <= values.size(); ++reg) {
        // Register 1 is the first word, at index 0, while the scale is looked up by the register
        // number itself.
        const quint16 raw = values[reg - 1];
        const Band b = band(userParamScale(f, reg));
        const double real = raw / b.divisor - b.offset;
        if (real < b.low || real > b.high)
            QFAIL(qPrintable(QString("register %1: raw %2 is %3").arg(reg).arg(raw).arg(real)));
        distinct.insert(raw);
    }
    // Not one value repeated everywhere.
    QVERIFY(distinct.size() > 20);
}

// Pattern heads and their segments read like a climate test program.
void TestSimProtocol::patternsLookLikePrograms_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<int>("pattern");
    QTest::newRow("2.20 first") << "2.20" << 1;
    QTest::newRow("2.20 linked") << "2.20" << 9;
    QTest::newRow("2.20 last") << "2.20" << 100;
    QTest::newRow("2.09 long") << "2.09" << 16;
    QTest::newRow("2.09 last") << "2.09" << 300;
}

void TestSimProtocol::patternsLookLikePrograms()
{
    QFETCH(QString, firmware);
    QFETCH(int, pattern);
    const Firmware f = fw(firmware);
    ControllerModel model(f);
    // Pattern numbers travel as four digits, 9 as "0009"; a shorter field would be refused.
    const QByteArray p4 = QByteArray::number(pattern).rightJustified(4, '0');
    const QList<quint16> head = replyWords(only(model, frame("001", "RPD", {p4, "0000"})), 21);
    QCOMPARE(head.size(), PatternRegisters);
    // Lets the checks below use register numbers from 1, while the list starts at 0.
    const auto reg = [&](int r) {
        return head[r - 1];
    };

    // The number of segments in the pattern. It is checked first because it limits the repeat
    // groups and the segment loop below.
    const int size = reg(1);
    QVERIFY(size >= 1 && size <= SegmentsPerPattern);
    QVERIFY(reg(2) >= 5 && reg(2) <= 100); // wait band 0.5 to 10.0 degrees
    QVERIFY(reg(3) >= 5 && reg(3) <= 100); // and 0.5 to 10.0 %
    QVERIFY(isHourMin(reg(4)));
    QVERIFY(reg(5) <= 10);
    // The linked pattern: 0 for none, otherwise one that this version has and not the pattern
    // itself, which would link to its own start.
    QVERIFY(reg(6) == 0 || (reg(6) >= 1 && reg(6) <= maxPatternNo(f) && reg(6) != pattern));
    QVERIFY(reg(7) <= 1);
    // This temperature has one decimal, so 1250 means 125 - 100 = 25 degrees. The segments below
    // use two decimals for theirs.
    const double startTemp = reg(8) / 10.0 - 100;
    QVERIFY2(startTemp >= 10 && startTemp <= 40, qPrintable(QString::number(startTemp)));
    QVERIFY(reg(9) >= 200 && reg(9) <= 900);
    int groupsInUse = 0;
    for (int k = 1; k <= 20; ++k) {
        // Group k has three registers from 3k + 7: group 1 has 10 to 12, group 20 has 67 to 69.
        // Three zeros mean an unused group; one that is partly filled must pass all the checks.
        const int start = reg(3 * k + 7), end = reg(3 * k + 8), count = reg(3 * k + 9);
        if (start == 0 && end == 0 && count == 0)
            continue;
        ++groupsInUse;
        QVERIFY2(start >= 1 && start <= end && end <= size && count >= 1,
                 qPrintable(QString("group %1: %2-%3 x%4 of %5")
                                .arg(k)
                                .arg(start)
                                .arg(end)
                                .arg(count)
                                .arg(size)));
    }
    QVERIFY(groupsInUse >= 1);
    for (int k = 1; k <= 4; ++k) {
        // Alarms start at register 71 and follow every three, the last at 80 with its hysteresis
        // in 81, the end of the head. A raw 32550 gives 325.5 - 300 = 25.5.
        const double alarm = reg(3 * k + 68) / 100.0 - 300;
        QVERIFY2(alarm >= -50 && alarm <= 150, qPrintable(QString::number(alarm)));
        QVERIFY(reg(3 * k + 69) <= 50); // hysteresis up to 5.0
    }

    bool humid = false, cold = false;
    for (int s = 1; s <= size; ++s) {
        const QByteArray s4 = QByteArray::number(s).rightJustified(4, '0');
        // Three echoed numbers put the data at 11 + 15 = 26. The segment list is used with its
        // index from 0, so seg[0] is register 1.
        const QList<quint16> seg =
            replyWords(only(model, frame("001", "RSD", {p4, s4, "0000"})), 26);
        QCOMPARE(seg.size(), SegmentRegisters);
        const double temp = seg[0] / 100.0 - 100;
        const double humi = seg[1] / 10.0;
        QVERIFY2(temp >= -70 && temp <= 180, qPrintable(QString::number(temp)));
        QVERIFY(humi >= 0 && humi <= 100);
        QVERIFY(seg[2] <= 1);
        // The segment's time must be more than zero as well as a proper time, or the program would
        // pass through it at once.
        QVERIFY(seg[3] > 0 && isHourMin(seg[3]));
        // Eight groups of three, of which two are times: indexes 6 and 7 for the first, 27 and 28
        // for the last, which is the end of the 29 registers.
        for (int k = 1; k <= 8; ++k)
            QVERIFY(isHourMin(seg[3 * k + 3]) && isHourMin(seg[3 * k + 4]));
        // Both flags stay set once a segment has reached 80 % or gone below zero, so a single such
        // segment in the pattern is enough.
        humid = humid || humi >= 80;
        cold = cold || temp < 0;
    }
    // A program that goes somewhere, not one set-point over and over.
    QVERIFY(humid || cold);
}

void TestSimProtocol::textsHaveNames_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<int>("texts");
    QTest::newRow("2.20") << "2.20" << 111;
    QTest::newRow("2.09") << "2.09" << 311;
}

void TestSimProtocol::textsHaveNames()
{
    QFETCH(QString, firmware);
    QFETCH(int, texts);
    ControllerModel model(fw(firmware));
    const QByteArray all = only(model, frame("001", "RTD", {"0000"}));
    // 29 bytes for each text plus 16 in front and 3 behind: 111 texts give 3238 bytes.
    QCOMPARE(all.size(), 29 * texts + 19);
    QStringList names;
    for (int r = 1; r <= texts; ++r) {
        const QByteArray field = all.mid(16 + 29 * (r - 1), 29);
        // Printable text, then zero bytes to the end of the field.
        const qsizetype end = field.indexOf('\0');
        // A text that fills all 29 bytes has no zero byte, and then the whole field is the text.
        const QByteArray text = end < 0 ? field : field.left(end);
        QVERIFY2(!text.isEmpty(), qPrintable(QString("text %1").arg(r)));
        // After the first zero byte nothing but zeros may follow, so no remains of a longer text
        // can hide there.
        QCOMPARE(field.mid(text.size()), QByteArray(29 - text.size(), '\0'));
        for (const char c : text)
            QVERIFY(c >= ' ' && c < 127);
        names.append(QString::fromLatin1(text));
    }
    QCOMPARE(names[0], QString("DOOR OPEN"));
    QCOMPARE(names[11], QString("PATTERN 001"));
    // The pattern names start at text 12, so the last text carries the number of the last pattern:
    // 111 - 11 = 100, or 311 - 11 = 300, padded to three digits.
    QCOMPARE(names[texts - 1], QString("PATTERN %1").arg(texts - 11, 3, 10, QChar('0')));
    // A set drops duplicates, so equal sizes mean that no name is used twice.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), texts);
    // One text read alone is the same field.
    QCOMPARE(only(model, frame("001", "RTD", {"0012"})).mid(16, 29), all.mid(16 + 29 * 11, 29));
}

QTEST_GUILESS_MAIN(TestSimProtocol)
#include "tst_simprotocol.moc"
