/*
 * Checks the bytes of pattern and segment register frames in both directions, with no link
 * involved. Requests are compared with literal hex or with a frame assembled by hand, so an error
 * in a builder cannot cancel itself out. Replies are assembled by replyFrame, cut to a chosen
 * length where needed, and passed to the two parsers, which must return only words that arrived.
 * Write rows start from an entered value, so they cover the register conversion as well as the
 * framing.
 */
#include "programdata/PatternFrames.h"
#include "programdata/SegmentFrames.h"

#include <QTest>

#include <vector>

namespace {

// Returns the program's own command object, not a copy, because readReply compares its address
// with RpdCommand to choose the register count.
const RegisterCommand &commandNamed(const QByteArray &letters)
{
    for (const RegisterCommand *command : {&RpdCommand, &WpdCommand, &RsdCommand, &WsdCommand}) {
        if (letters == command->letters)
            return *command;
    }
    // A misspelt command in a row ends the whole run, since there is no object to return a
    // reference to.
    qFatal("no command %s", letters.constData());
}

// A read reply of `command` echoing `addressFields` (register last) and carrying `words`.
QByteArray replyFrame(const QByteArray &letters, const QList<QByteArray> &addressFields,
                      const QList<quint16> &words)
{
    // The start byte and station are separate literals because a hex escape would otherwise take
    // in the digits 001.
    QByteArray reply = "\x02"
                       "001" +
                       letters + ",OK,";
    // Each field brings its own comma, so the last one separates the register echo from the first
    // word. For RPD that puts the first word at byte 21: 11 bytes up to ",OK,", then two fields of
    // 5.
    for (const QByteArray &field : addressFields)
        reply += field + ",";
    for (quint16 word : words) {
        // High byte first: 0x03E8 goes out as 03 then E8. Appending single characters keeps zero
        // bytes, which a C string would end at.
        reply.append(static_cast<char>(word >> 8));
        reply.append(static_cast<char>(word & 0xFF));
    }
    return reply + "\x03\r\n";
}

// Words that differ from each other and from the trailer bytes.
QList<quint16> distinctWords(int count)
{
    QList<quint16> words;
    // Both bytes rise by one per word: 0x4100, 0x4201, up to 0x9150 for the 81st. The high byte
    // never falls below 0x41, so no word can equal the trailer's 0x030D, and a parser that is one
    // byte off yields values outside the list.
    for (int i = 0; i < count; ++i)
        words.append(static_cast<quint16>(0x4100 + 0x0101 * i));
    return words;
}

} // namespace

// Qt Test runs a slot once for each row added by its _data partner; replyLengths has none and runs
// once.
class ProgramDataFramesTest : public QObject
{
    Q_OBJECT
private slots:
    void readRequest_data();
    void readRequest();
    void replyLengths();
    void writeRequest_data();
    void writeRequest();
    void wholeWriteCarriesEveryRegister_data();
    void wholeWriteCarriesEveryRegister();
    void readReply_data();
    void readReply();
    void writerReadReply_data();
    void writerReadReply();
};

// The frames are built while the rows are added, so readRequest itself only compares bytes. Every
// number travels as four ASCII digits with leading zeros: pattern 5 is 30303035.
void ProgramDataFramesTest::readRequest_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("RPD pattern 5, reg 8") << buildRpdRequest(1, 5, 8)
                                          << QByteArray("02303031525044"
                                                        "2C30303035"
                                                        "2C30303038"
                                                        "030D0A");
    // AllRegisters is sent as register 0000.
    QTest::newRow("RPD pattern 300, all") << buildRpdRequest(1, 300, AllRegisters)
                                          << QByteArray("02303031525044"
                                                        "2C30333030"
                                                        "2C30303030"
                                                        "030D0A");
    // The station takes three digits, here 343835 for 485, and 81 is the last pattern register.
    QTest::newRow("RPD station 485, reg 81") << buildRpdRequest(485, 1, 81)
                                             << QByteArray("02343835525044"
                                                           "2C30303031"
                                                           "2C30303831"
                                                           "030D0A");
    QTest::newRow("RSD pattern 5, seg 3, reg 1") << buildRsdRequest(1, 5, 3, 1)
                                                 << QByteArray("02303031525344"
                                                               "2C30303035"
                                                               "2C30303033"
                                                               "2C30303031"
                                                               "030D0A");
    QTest::newRow("RSD seg 100, all") << buildRsdRequest(1, 1, MaxSegmentNo, AllRegisters)
                                      << QByteArray("02303031525344"
                                                    "2C30303031"
                                                    "2C30313030"
                                                    "2C30303030"
                                                    "030D0A");
}

void ProgramDataFramesTest::readRequest()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, hex);
    // toHex gives lower-case digits, while the expected strings are in upper case.
    QCOMPARE(frame.toHex().toUpper(), hex);
}

void ProgramDataFramesTest::replyLengths()
{
    // 21 bytes before the data, 2 for the word and 3 for the trailer make 26, whichever single
    // register is asked for.
    QCOMPARE(rpdReplyLength(8), 26);
    QCOMPARE(rpdReplyLength(81), 26);
    // 21 + 81 * 2 + 3 = 186.
    QCOMPARE(rpdReplyLength(AllRegisters), 186);
    // The acknowledgement ends at the register echo, without the comma and word of a read reply:
    // 26 - 3 = 23.
    QCOMPARE(WpdReplyLength, 23);
    // The segment field adds four digits and a comma to the pattern form: 26 + 5 = 31.
    QCOMPARE(rsdReplyLength(1), 31);
    QCOMPARE(rsdReplyLength(29), 31);
    // 26 + 29 * 2 + 3 = 87.
    QCOMPARE(rsdReplyLength(AllRegisters), 87);
    QCOMPARE(WsdReplyLength, 28);
}

// An entered value through the register's write rule into the request that carries it.
void ProgramDataFramesTest::writeRequest_data()
{
    QTest::addColumn<int>("pattern");
    QTest::addColumn<int>("segment"); // 0: a pattern register
    QTest::addColumn<int>("reg");
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("hex");
    // (25.5 + 300) * 100 = 32550, which is 0x7F26.
    QTest::newRow("WPD pattern 12, reg 71, 25.5") << 12 << 0 << 71 << 25.5
                                                  << QByteArray("02303031575044"
                                                                "2C30303132"
                                                                "2C30303731"
                                                                "2C7F26"
                                                                "030D0A");
    // An empty entry counts as 0.0, which is not raw zero on a shifted register: (0 + 100) * 10 =
    // 1000, or 0x03E8.
    QTest::newRow("WPD empty entry on reg 8") << 1 << 0 << 8 << 0.0
                                              << QByteArray("02303031575044"
                                                            "2C30303031"
                                                            "2C30303038"
                                                            "2C03E8"
                                                            "030D0A");
    QTest::newRow("WPD reg 8, 25") << 1 << 0 << 8 << 25.0
                                   << QByteArray("02303031575044"
                                                 "2C30303031"
                                                 "2C30303038"
                                                 "2C04E2"
                                                 "030D0A");
    // Segment register 1 has the same shift as pattern register 8 but a divisor of 100: (25 + 100)
    // * 100 = 12500, or 0x30D4.
    QTest::newRow("WSD pattern 1, seg 2, reg 1, 25") << 1 << 2 << 1 << 25.0
                                                     << QByteArray("02303031575344"
                                                                   "2C30303031"
                                                                   "2C30303032"
                                                                   "2C30303031"
                                                                   "2C30D4"
                                                                   "030D0A");
    QTest::newRow("WSD empty entry on reg 1") << 1 << 1 << 1 << 0.0
                                              << QByteArray("02303031575344"
                                                            "2C30303031"
                                                            "2C30303031"
                                                            "2C30303031"
                                                            "2C2710"
                                                            "030D0A");
    // No shift here: 65.5 * 10 = 655, or 0x028F.
    QTest::newRow("WSD reg 2, 65.5") << 1 << 1 << 2 << 65.5
                                     << QByteArray("02303031575344"
                                                   "2C30303031"
                                                   "2C30303031"
                                                   "2C30303032"
                                                   "2C028F"
                                                   "030D0A");
    // A plain register takes the entry unchanged: 130 is 0x0082, and the zero high byte must still
    // be sent.
    QTest::newRow("WSD reg 4, 130") << 1 << 1 << 4 << 130.0
                                    << QByteArray("02303031575344"
                                                  "2C30303031"
                                                  "2C30303031"
                                                  "2C30303034"
                                                  "2C0082"
                                                  "030D0A");
}

void ProgramDataFramesTest::writeRequest()
{
    QFETCH(int, pattern);
    QFETCH(int, segment);
    QFETCH(int, reg);
    QFETCH(double, value);
    QFETCH(QByteArray, hex);
    // The raw value is kept in 32 bits so that an entry outside the word range remains visible to
    // the check below.
    const std::int32_t raw =
        segment != 0 ? segmentRawFromEntry(reg, value) : patternRawFromEntry(reg, value);
    // This has to come before the cast, which would wrap an out-of-range value into a plausible
    // word.
    QVERIFY(isDataWord(raw));
    const quint16 words[] = {static_cast<quint16>(raw)};
    const QByteArray frame = segment != 0 ? buildWsdRequest(1, pattern, segment, reg, words)
                                          : buildWpdRequest(1, pattern, reg, words);
    // A one-word write request is as long as its acknowledgement: the request has a comma and two
    // data bytes where the acknowledgement has ",OK".
    QCOMPARE(frame.size(), segment != 0 ? WsdReplyLength : WpdReplyLength);
    QCOMPARE(frame.toHex().toUpper(), hex);
}

void ProgramDataFramesTest::wholeWriteCarriesEveryRegister_data()
{
    QTest::addColumn<bool>("segment");
    QTest::addColumn<int>("length");
    // 17 bytes up to the register field, a comma, 81 * 2 data bytes and 3 trailer bytes: 17 + 1 +
    // 162 + 3 = 183.
    QTest::newRow("WPD 81 words") << false << 183;
    // The segment field makes the head 5 bytes longer: 22 + 1 + 58 + 3 = 84.
    QTest::newRow("WSD 29 words") << true << 84;
}

void ProgramDataFramesTest::wholeWriteCarriesEveryRegister()
{
    QFETCH(bool, segment);
    QFETCH(int, length);
    // Register 0 stands for all registers, so the word count must be the size of the whole table.
    const int count = segment ? segmentWordCount(0) : patternWordCount(0);
    QCOMPARE(count, segment ? SegmentRegisterCount : PatternRegisterCount);
    std::vector<quint16> words;
    QByteArray data;
    for (int i = 0; i < count; ++i) {
        // High and low bytes differ, and some equal the frame's control characters.
        words.push_back(static_cast<quint16>(0x0100 * (i % 5) + 0x80 + i));
        // The expected bytes are worked out separately from the words. The low byte peaks at 0x80
        // + 80 = 0xD0, so it never carries into the high byte and the two forms agree.
        data.append(static_cast<char>(i % 5)).append(static_cast<char>(0x80 + i));
    }
    const QByteArray frame =
        segment ? buildWsdRequest(7, 300, 100, 0, words) : buildWpdRequest(7, 300, 0, words);
    QCOMPARE(frame.size(), length);
    const QByteArray head = segment ? QByteArray("\x02"
                                                 "007WSD,0300,0100,0000,")
                                    : QByteArray("\x02"
                                                 "007WPD,0300,0000,");
    // Comparing the whole frame also proves that data bytes 0x02 and 0x03 pass through unescaped.
    QCOMPARE(frame, head + data + "\x03\r\n");
}

// The rows set the echoed register against the length received. The echo decides whether one word
// or all are wanted; the length limits how many can be returned.
void ProgramDataFramesTest::readReply_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    // How much of the reply arrived. Where that is less than the reply, the view stops inside
    // a longer buffer, so a read past its end would pick up words that never arrived.
    QTest::addColumn<int>("received");
    QTest::addColumn<int>("echo"); // -1: nothing parsed
    QTest::addColumn<bool>("all");
    QTest::addColumn<QList<int>>("words");

    const QList<quint16> pattern = distinctWords(PatternRegisterCount);
    const QList<quint16> segment = distinctWords(SegmentRegisterCount);
    // Widened to int because the words column, like the list readReply builds, holds int.
    const QList<int> patternWords(pattern.begin(), pattern.end());
    const QList<int> segmentWords(segment.begin(), segment.end());

    QTest::newRow("RPD one register")
        << QByteArray("RPD") << replyFrame("RPD", {"0005", "0008"}, {0x03E8}) << 26 << 8 << false
        << QList<int>{0x03E8};
    QTest::newRow("RPD whole pattern")
        << QByteArray("RPD") << replyFrame("RPD", {"0005", "0000"}, pattern) << 186 << 0 << true
        << patternWords;
    // A whole-pattern length with a register echo: only the word at 21 and 22 is taken.
    QTest::newRow("RPD 186 bytes, echo 0071")
        << QByteArray("RPD") << replyFrame("RPD", {"0005", "0071"}, pattern) << 186 << 71 << false
        << QList<int>{pattern[0]};
    // One register's length with the whole-pattern echo: only the words that arrived, and
    // never the last three bytes, which may be the trailer.
    QTest::newRow("RPD 26 bytes, echo 0000")
        << QByteArray("RPD") << replyFrame("RPD", {"0005", "0000"}, {0x1234}) << 26 << 0 << true
        << QList<int>{0x1234};
    // Of 26 bytes, 21 are head and the last 3 are held back, which leaves 2 bytes: one word,
    // although part of the next has arrived.
    QTest::newRow("RPD whole pattern cut at 26 bytes")
        << QByteArray("RPD") << replyFrame("RPD", {"0005", "0000"}, pattern) << 26 << 0 << true
        << QList<int>{pattern[0]};
    // The register echo fills bytes 16 to 19. With 19 bytes, its last digit is absent and no
    // register can be read.
    QTest::newRow("RPD cut inside the echo")
        << QByteArray("RPD") << replyFrame("RPD", {"0005", "0008"}, {1}) << 19 << -1 << false
        << QList<int>{};

    QTest::newRow("RSD one register")
        << QByteArray("RSD") << replyFrame("RSD", {"0005", "0003", "0001"}, {12500}) << 31 << 1
        << false << QList<int>{12500};
    QTest::newRow("RSD whole segment")
        << QByteArray("RSD") << replyFrame("RSD", {"0005", "0003", "0000"}, segment) << 87 << 0
        << true << segmentWords;
    QTest::newRow("RSD 87 bytes, echo 0002")
        << QByteArray("RSD") << replyFrame("RSD", {"0005", "0003", "0002"}, segment) << 87 << 2
        << false << QList<int>{segment[0]};
    QTest::newRow("RSD 31 bytes, echo 0000")
        << QByteArray("RSD") << replyFrame("RSD", {"0005", "0003", "0000"}, {0x1234}) << 31 << 0
        << true << QList<int>{0x1234};
    // The same sum with the longer segment head: 31 - 26 - 3 = 2 bytes, one word.
    QTest::newRow("RSD whole segment cut at 31 bytes")
        << QByteArray("RSD") << replyFrame("RSD", {"0005", "0003", "0000"}, segment) << 31 << 0
        << true << QList<int>{segment[0]};
    // The register echo ends at byte 24; a reply stopping before it gives nothing.
    QTest::newRow("RSD cut inside the echo")
        << QByteArray("RSD") << replyFrame("RSD", {"0005", "0003", "0001"}, {1}) << 24 << -1
        << false << QList<int>{};
}

void ProgramDataFramesTest::readReply()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(int, received);
    QFETCH(int, echo);
    QFETCH(bool, all);
    QFETCH(QList<int>, words);
    const RegisterCommand &readCommand = commandNamed(command);
    // Only the two read commands appear in the rows, so anything other than RPD means a segment.
    const int allCount = &readCommand == &RpdCommand ? PatternRegisterCount : SegmentRegisterCount;
    // first() requires a length within the view, so a wrong row must stop here.
    QVERIFY(received <= reply.size());
    const QByteArrayView view = QByteArrayView(reply).first(received);
    const std::optional<RegisterReadReply> parsed =
        parseRegisterReadReply(readCommand, view, allCount);
    // An expected echo of -1 means that the parser must return nothing; 0 is a valid echo, for all
    // registers.
    QCOMPARE(parsed.has_value(), echo >= 0);
    if (!parsed)
        return;
    QCOMPARE(parsed->registerEcho, echo);
    QCOMPARE(parsed->allRegisters, all);
    const QList<int> got(parsed->words.begin(), parsed->words.end());
    QCOMPARE(got, words);
}

// A writer window reads one register back, so only a complete reply to its own read command may
// give a word. Acknowledgements of writes and replies for the other kind of register must give
// nothing.
void ProgramDataFramesTest::writerReadReply_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("word"); // -1: nothing to show
    QTest::newRow("RPD read") << QByteArray("RPD") << replyFrame("RPD", {"0012", "0071"}, {0x7F26})
                              << 0x7F26;
    QTest::newRow("WPD acknowledgement") << QByteArray("RPD")
                                         << QByteArray("\x02"
                                                       "001WPD,OK,0012,0071\x03\r\n")
                                         << -1;
    QTest::newRow("RSD reply to the pattern writer")
        << QByteArray("RPD") << replyFrame("RSD", {"0001", "0002", "0001"}, {0x30D4}) << -1;
    // 22 bytes end after the high byte 7F, and half a word must not be shown.
    QTest::newRow("RPD cut before its word")
        << QByteArray("RPD") << replyFrame("RPD", {"0012", "0071"}, {0x7F26}).first(22) << -1;
    QTest::newRow("RSD read") << QByteArray("RSD")
                              << replyFrame("RSD", {"0001", "0002", "0001"}, {0x30D4}) << 0x30D4;
    QTest::newRow("WSD acknowledgement") << QByteArray("RSD")
                                         << QByteArray("\x02"
                                                       "001WSD,OK,0001,0002,0001\x03\r\n")
                                         << -1;
    QTest::newRow("RPD reply to the segment writer")
        << QByteArray("RSD") << replyFrame("RPD", {"0012", "0071"}, {0x7F26}) << -1;
}

void ProgramDataFramesTest::writerReadReply()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(int, word);
    const std::optional<quint16> parsed = parseWriterReadReply(commandNamed(command), reply);
    // A 16-bit word is never negative, so -1 cannot be mistaken for a value.
    QCOMPARE(parsed ? int(*parsed) : -1, word);
}

// Only bytes are handled, so a core application without a display is enough.
QTEST_GUILESS_MAIN(ProgramDataFramesTest)
#include "ProgramDataFramesTest.moc"
