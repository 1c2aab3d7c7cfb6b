/*
 * Checks how link frames are built and how replies are taken apart: digit fields and request
 * frames on the way out, then payload, command echo, number fields, data words and the byte count
 * on the way in. Qt Test runs a slot once per row of the slot with the same name plus _data, and
 * QFETCH reads the cells by column name, so names and types must agree between the two. The slots
 * share no state; each makes its own input.
 */
#include "link/Frame.h"

#include <QTest>

#include <limits>

class FrameTest : public QObject
{
    Q_OBJECT
private slots:
    void digitField_data();
    void digitField();
    void requestFrames_data();
    void requestFrames();
    void payload_data();
    void payload();
    void dataWords();
    void offsetsAtTheLimits_data();
    void offsetsAtTheLimits();
    void echoesOfShortReplies();
    void countedBytesStopsAtTheLargestCount_data();
    void countedBytesStopsAtTheLargestCount();
};

void FrameTest::digitField_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("width");
    // A cell's type must match its column at run time. A bare string literal is stored as a
    // QString, so byte columns need the explicit QByteArray.
    QTest::addColumn<QByteArray>("digits");
    QTest::newRow("station 7") << qint64(7) << 3 << QByteArray("007");
    QTest::newRow("station 999") << qint64(999) << 3 << QByteArray("999");
    QTest::newRow("station 485") << qint64(485) << 3 << QByteArray("485");
    QTest::newRow("field 5") << qint64(5) << 4 << QByteArray("0005");
    QTest::newRow("field 1234") << qint64(1234) << 4 << QByteArray("1234");
    QTest::newRow("field 0") << qint64(0) << 4 << QByteArray("0000");
    // The first quotient is not reduced: 1000 \ 100 = 10 gives its first digit.
    QTest::newRow("station 1000") << qint64(1000) << 3 << QByteArray("100");
    QTest::newRow("station 2345") << qint64(2345) << 3 << QByteArray("245");
    QTest::newRow("field 12345") << qint64(12345) << 4 << QByteArray("1345");
    // Negative quotients give the minus sign; a zero quotient stays "0".
    QTest::newRow("station -5") << qint64(-5) << 3 << QByteArray("00-");
    QTest::newRow("station -123") << qint64(-123) << 3 << QByteArray("---");
    QTest::newRow("field -40") << qint64(-40) << 4 << QByteArray("00-0");
    // Nineteen digits hold every qint64; wider or empty fields would overflow or make no sense.
    QTest::newRow("width 19, largest")
        << std::numeric_limits<qint64>::max() << 19 << QByteArray("9223372036854775807");
    // The two zeros stand where 9223372036854775808 has its zero digits, at places 8 and 18; the
    // other places are negative and give a minus sign.
    QTest::newRow("width 19, smallest")
        << std::numeric_limits<qint64>::min() << 19 << QByteArray("-------0---------0-");
    // A twentieth digit would need the divisor 10^19, above the qint64 maximum of about 9.22 *
    // 10^18.
    QTest::newRow("width 20") << qint64(5) << 20 << QByteArray();
    QTest::newRow("width int max") << qint64(5) << std::numeric_limits<int>::max() << QByteArray();
    QTest::newRow("width 0") << qint64(5) << 0 << QByteArray();
    QTest::newRow("width -1") << qint64(5) << -1 << QByteArray();
    QTest::newRow("width int min") << qint64(5) << std::numeric_limits<int>::min() << QByteArray();
}

void FrameTest::digitField()
{
    QFETCH(qint64, value);
    QFETCH(int, width);
    QFETCH(QByteArray, digits);
    // The leading :: reaches the function under test; the plain name would find this slot, which
    // takes no arguments.
    QCOMPARE(::digitField(value, width), digits);
}

void FrameTest::requestFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("bytes");
    // 02 is STX, 30 30 31 the station "001", 57 48 4F the text "WHO", and 03 0D 0A the closing
    // ETX, CR and LF.
    QTest::newRow("WHO station 1")
        << buildRequestFrame(1, "WHO") << QByteArray::fromHex("0230303157484F030D0A");
    QTest::newRow("RCV station 123")
        << buildRequestFrame(123, "RCV") << QByteArray::fromHex("02313233524356030D0A");
    QTest::newRow("one field") << buildRequestFrame(1, "RRP", {::digitField(0, 4)})
                               << QByteArray::fromHex("023030315252502C30303030030D0A");
    QTest::newRow("raw data field")
        << buildRequestFrame(1, "WRP", {::digitField(10, 4), QByteArray::fromHex("30D4")})
        << QByteArray::fromHex("023030315752502C303031302C30D4030D0A");
}

void FrameTest::requestFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, bytes);
    QCOMPARE(frame.toHex(' '), bytes.toHex(' '));
}

void FrameTest::payload_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("payload");
    // The literal is split because a hex escape takes in all hex digits after it, so "\x02001"
    // would be one number. The header is 11 bytes: STX, three station digits, three command
    // letters and ",OK,".
    const QByteArray header = "\x02"
                              "001WHO,OK,";
    QTest::newRow("text") << header + "AB C\x03\r\n" << QByteArray("AB C");
    // 11 header bytes and 3 end bytes use up all 14, so the fifteenth byte in the next row is the
    // first payload byte.
    QTest::newRow("14 bytes") << header + "\x03\r\n" << QByteArray();
    QTest::newRow("15 bytes") << header + "X\x03\r\n" << QByteArray("X");
    QTest::newRow("shorter than a header") << QByteArray("\x02"
                                                         "00")
                                           << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void FrameTest::payload()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, payload);
    QCOMPARE(responsePayload(frame), payload);
}

void FrameTest::dataWords()
{
    const QByteArray bytes = QByteArray::fromHex("30D4FFFF0001");
    // The high byte comes first: 0x30D4 = 48 * 256 + 212 = 12500.
    QCOMPARE(dataWordAt(bytes, 0), std::optional<quint16>(12500));
    QCOMPARE(dataWordAt(bytes, 2), std::optional<quint16>(65535));
    QCOMPARE(dataWordAt(bytes, 4), std::optional<quint16>(1));
    QCOMPARE(dataWordAt(bytes, 5), std::nullopt);
    QCOMPARE(dataWordAt(bytes, -1), std::nullopt);
    QCOMPARE(dataWordAt({}, 0), std::nullopt);
}

// Offsets and lengths near the top of qsizetype must not wrap around into the reply.
void FrameTest::offsetsAtTheLimits_data()
{
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("length");
    // Whether a word starts at the offset, whatever the length.
    QTest::addColumn<bool>("word");
    constexpr qsizetype max = std::numeric_limits<qsizetype>::max();
    constexpr qsizetype min = std::numeric_limits<qsizetype>::min();
    QTest::newRow("offset max") << max << qsizetype(4) << false;
    QTest::newRow("offset max - 1") << max - 1 << qsizetype(4) << false;
    QTest::newRow("offset min") << min << qsizetype(4) << false;
    QTest::newRow("length max") << qsizetype(0) << max << true;
    QTest::newRow("offset 1, length max") << qsizetype(1) << max << true;
    QTest::newRow("offset max, length 1") << max << qsizetype(1) << false;
    // 1 + (max - 1) is exactly max and does not wrap, but still lies far beyond the 16-byte reply.
    QTest::newRow("offset 1, length max - 1") << qsizetype(1) << max - 1 << true;
    QTest::newRow("length min") << qsizetype(0) << min << true;
}

void FrameTest::offsetsAtTheLimits()
{
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, length);
    QFETCH(bool, word);
    const QByteArray reply = "\x02"
                             "001RRP,OK,0010,";
    QCOMPARE(dataWordAt(reply, offset).has_value(), word);
    QCOMPARE(numberFieldAt(reply, offset, length), std::nullopt);
}

void FrameTest::echoesOfShortReplies()
{
    QCOMPARE(commandEcho("\x02"
                         "001RRP,OK,"),
             QByteArrayView("RRP"));
    // The echo is the three bytes from offset 4; a reply cut short gives what is there, down to an
    // empty view.
    QCOMPARE(commandEcho("\x02"
                         "001RR"),
             QByteArrayView("RR"));
    QCOMPARE(commandEcho("\x02"
                         "001"),
             QByteArrayView());
    const QByteArray reply = "\x02"
                             "001RRP,OK,0010,";
    QCOMPARE(numberFieldAt(reply, 11, 4), std::optional<qint32>(10));
    // This asks for offsets 13 to 16, but the last byte is at 15. A field that is only partly
    // there gives no value, not the number in its remaining digits.
    QCOMPARE(numberFieldAt(reply, 13, 4), std::nullopt);
    QCOMPARE(numberFieldAt("\x02"
                           "001RRP,OK,00x5",
                           11, 4),
             std::optional<qint32>(0));
}

void FrameTest::countedBytesStopsAtTheLargestCount_data()
{
    constexpr qint32 Max = std::numeric_limits<qint32>::max();
    QTest::addColumn<qint32>("count");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint32>("counted");
    QTest::newRow("nothing yet") << 0 << qint64(0) << 0;
    QTest::newRow("an all-text reply") << 0 << qint64(29 * 600 + 19) << 29 * 600 + 19;
    QTest::newRow("a chunk more") << 1000 << qint64(4096) << 5096;
    QTest::newRow("up to the largest") << Max - 4096 << qint64(4096) << Max;
    // Past 2^31 a 32-bit sum would wrap to a negative count.
    QTest::newRow("one past the largest") << Max << qint64(1) << Max;
    QTest::newRow("two halves of 2^31") << (1 << 30) << qint64(1) * (1 << 30) << Max;
    QTest::newRow("a chunk past it") << Max - 10 << qint64(4096) << Max;
    // Cut to 32 bits before adding, 2^32 would become 0, and 2^32 + 5 in the next row would give 7
    // + 5 = 12 instead of the limit.
    QTest::newRow("a chunk of 2^32 bytes") << 0 << (qint64(1) << 32) << Max;
    QTest::newRow("a chunk of 2^32 + 5 bytes") << 7 << (qint64(1) << 32) + 5 << Max;
    // This sum is exactly the qint64 maximum, the most that 64-bit arithmetic can hold.
    QTest::newRow("the largest chunk") << Max << std::numeric_limits<qint64>::max() - Max << Max;
}

void FrameTest::countedBytesStopsAtTheLargestCount()
{
    QFETCH(qint32, count);
    QFETCH(qint64, bytes);
    QFETCH(qint32, counted);
    QCOMPARE(countedBytes(count, bytes), counted);
    // A line that keeps talking stays at the largest count, chunk after chunk.
    if (counted == std::numeric_limits<qint32>::max()) {
        // Each round starts from the capped count, so even the largest chunk again adds up to no
        // more than the qint64 maximum.
        qint32 running = counted;
        for (int i = 0; i < 4; ++i)
            running = countedBytes(running, std::max<qint64>(bytes, 1));
        QCOMPARE(running, counted);
    }
}

// The .moc include has to follow the class: Q_OBJECT stands in a .cpp file here, and the code moc
// generates needs the full definition.
QTEST_GUILESS_MAIN(FrameTest)
#include "FrameTest.moc"
