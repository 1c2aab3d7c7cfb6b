// The simulator's fault control: the control lines, how a reply is cut, split and
// spoiled, and how one-shot faults are used up.
#include "FaultControl.h"
#include "FaultPlan.h"
#include "Responder.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace vq742sim;

// QTest::addColumn() and QFETCH pass values through QVariant, so the vector of break offsets must
// be known to the metatype system. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<std::size_t>)

namespace {

// A one-text reply: 16 header and echo bytes, 29 text bytes, ETX CR LF.
Reply textReply()
{
    Reply reply;
    // The literal is split after \x02 because a hex escape takes in the hex digits that follow it;
    // written in one piece, the station digits would become part of the escape.
    const std::string head = "\x02"
                             "001RTD,OK,0012,";
    reply.bytes.assign(head.begin(), head.end());
    // Taken before the text is appended, so it points at the first text byte, 16. The expected
    // split of stx-lf-in-data follows from it: 16 + 29 / 2 = 30.
    reply.dataOffset = reply.bytes.size();
    reply.bytes.resize(reply.bytes.size() + 29, 'a');
    reply.bytes.insert(reply.bytes.end(), {Etx, Cr, Lf});
    return reply;
}

// The parser's error text is dropped here, so a misspelt line would quietly add some other fault.
// Tests that take their lines from data rows should check the error first, as newFaultBytes() and
// echoBytes() do.
std::vector<Fault> faultsFrom(const QStringList &lines)
{
    std::vector<Fault> faults;
    for (const QString &line : lines)
        faults.push_back(parseFaultLine(line.toStdString()).fault);
    return faults;
}

QByteArray toBytes(const Bytes &bytes)
{
    // The length is passed along because replies and noise hold zero bytes, at which a plain C
    // string would end.
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// An offset counts the bytes of the whole transmission that go out before the pause, not the
// length of a piece: pieces of 5 and 30 bytes give 5 and 35.
std::vector<std::size_t> breakOffsets(const TransmitPlan &p)
{
    std::vector<std::size_t> offsets;
    for (const Break &b : p.breaks)
        offsets.push_back(b.offset);
    return offsets;
}

// Builds a request to station 001. `fields` brings its own leading comma, so that a command
// without fields ends right after its three letters: "WHO" gives 10 bytes, "RRP" with ",0010"
// gives 15.
QByteArray frame(const char *command, const QByteArray &fields = {})
{
    return QByteArray("\x02"
                      "001") +
           command + fields + "\x03\r\n";
}

// High byte first, as the register words travel: 13000 is 0x32C8 and becomes the bytes 0x32 0xC8.
QByteArray word(quint16 v)
{
    return QByteArray(1, char(v >> 8)) + char(v & 0xFF);
}

// A file that cannot be opened gives an empty list, the same as an empty file. Empty parts are
// skipped so that the newline at the end of the file does not count as one more line.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// Qt Test runs a slot once for each row of its namesake ending in _data. The tests turn control
// lines into faults with parseFaultLine() and then compare the plan made from them, its bytes,
// breaks and times, so no test depends on real pauses or on a port.
class TestSimFaults : public QObject
{
    Q_OBJECT

private slots:
    void controlLines_data();
    void controlLines();
    void plan_data();
    void plan();
    void newFaultBytes_data();
    void newFaultBytes();
    void echoBytes_data();
    void echoBytes();
    void everyCommandTakesEveryFault_data();
    void everyCommandTakesEveryFault();
    void randomChunksCoverTheReply();
    void streamRepeatsTheReply();
    void registerAnsweredInstead_data();
    void registerAnsweredInstead();
    void keptOldWritesAreTakenBack_data();
    void keptOldWritesAreTakenBack();
    void onceFaultsAreUsedUp();
    void echoFaultsWaitForAnEcho();
};

void TestSimFaults::controlLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    // A command the parsed fault must apply to, and in the next column one it must leave alone. An
    // empty text skips that check, as the rejected lines need, since their fault means nothing.
    QTest::addColumn<QString>("appliesTo");
    QTest::addColumn<QString>("notTo");

    // A line that names no command applies to whichever command comes, here WHO.
    QTest::newRow("plain") << "noreply" << true << "WHO"
                           << "";
    QTest::newRow("once for one command") << "once RCS hangup 3000" << true << "RCS"
                                          << "WHO";
    // The star repeats the last size: one piece of 5 bytes, then pieces of 30 until the reply
    // ends. The number after the list is the pause between pieces.
    QTest::newRow("chunks with gap") << "RTD chunks 5,30* 50" << true << "RTD"
                                     << "RCS";
    // A comment line is no error, although it holds no fault; what the parser leaves in the fault
    // is therefore not looked at.
    QTest::newRow("comment") << "# noreply" << true << ""
                             << "";
    QTest::newRow("unknown fault") << "explode 3" << false << ""
                                   << "";
    QTest::newRow("missing number") << "cut" << false << ""
                                    << "";
    QTest::newRow("extra number") << "garbage 3 4" << false << ""
                                  << "";
    QTest::newRow("negative") << "delay-before -5" << false << ""
                              << "";
    // A piece of no bytes would never move through the reply, so a zero anywhere in the list is
    // refused.
    QTest::newRow("zero chunk") << "chunks 0,5" << false << ""
                                << "";
    // Command names are told from fault names by their capitals, so "rcs" is taken for neither.
    QTest::newRow("lower-case command") << "rcs cut 5" << false << ""
                                        << "";
    QTest::newRow("short") << "short 1" << true << "WSD"
                           << "";
    QTest::newRow("short without count") << "short" << false << ""
                                         << "";
    QTest::newRow("cut half") << "RCS cut half" << true << "RCS"
                              << "RTD";
    // "half" stands in place of the byte count, so a number after it is one too many.
    QTest::newRow("cut half with a count") << "cut half 3" << false << ""
                                           << "";
    QTest::newRow("cut-middle") << "once cut-middle" << true << "WHO"
                                << "";
    QTest::newRow("cut-middle with a count") << "cut-middle 3" << false << ""
                                             << "";
    QTest::newRow("double") << "WTD double" << true << "WTD"
                            << "RTD";
    QTest::newRow("double with a count") << "double 2" << false << ""
                                         << "";
    QTest::newRow("station") << "station 485" << true << "RCV"
                             << "";
    QTest::newRow("station of two digits") << "station 12" << false << ""
                                           << "";
    QTest::newRow("station of letters") << "station abc" << false << ""
                                        << "";
    // Two commands in one line: WPD says which request the fault waits for, RPD is what the reply
    // will then claim to be. The fault must therefore not apply to an RPD request.
    QTest::newRow("command for one command") << "once WPD command RPD" << true << "WPD"
                                             << "RPD";
    QTest::newRow("command of two letters") << "command XY" << false << ""
                                            << "";
    QTest::newRow("command without letters") << "command" << false << ""
                                             << "";
    QTest::newRow("noise after") << "once RRP noise-after 9" << true << "RRP"
                                 << "RUP";
    QTest::newRow("noise after without count") << "noise-after" << false << ""
                                               << "";
    QTest::newRow("register") << "RTD register 57" << true << "RTD"
                              << "WTD";
    // The register field of a request has four digits, so 9999 is the largest number that fits.
    QTest::newRow("register of five digits") << "register 10000" << false << ""
                                             << "";
    QTest::newRow("foreign") << "foreign 8 300" << true << "RCS"
                             << "";
    QTest::newRow("foreign without a pause") << "foreign 8" << false << ""
                                             << "";
    QTest::newRow("stream") << "stream 2000" << true << "WHO"
                            << "";
    QTest::newRow("stream without time") << "stream" << false << ""
                                         << "";
    QTest::newRow("keep old") << "once WUP keep-old" << true << "WUP"
                              << "RUP";
    QTest::newRow("keep old with a count") << "keep-old 1" << false << ""
                                           << "";
    QTest::newRow("echo damage") << "once RRP echo-damage" << true << "RRP"
                                 << "WRP";
    QTest::newRow("echo damage with a count") << "echo-damage 3" << false << ""
                                              << "";
    QTest::newRow("echo chunks with gap") << "WHO echo-chunks 1* 0" << true << "WHO"
                                          << "RCV";
    QTest::newRow("echo chunks without sizes") << "echo-chunks" << false << ""
                                               << "";
    QTest::newRow("echo chunks of zero") << "echo-chunks 3,0" << false << ""
                                         << "";
}

void TestSimFaults::controlLines()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    QFETCH(QString, appliesTo);
    QFETCH(QString, notTo);
    const FaultLine parsed = parseFaultLine(line.toStdString());
    // The error text is the parser's verdict: empty for a line it accepts, filled for one it
    // refuses. The row gives the same verdict as a bool.
    QCOMPARE(parsed.error.empty(), valid);
    if (!appliesTo.isEmpty())
        QVERIFY(faultApplies(parsed.fault, appliesTo.toStdString()));
    if (!notTo.isEmpty())
        QVERIFY(!faultApplies(parsed.fault, notTo.toStdString()));
}

void TestSimFaults::plan_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("silent");
    // Bytes planned in total, garbage included; the plain reply has 48.
    QTest::addColumn<int>("sent");
    QTest::addColumn<std::vector<std::size_t>>("breaks");
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<int>("delayBefore");

    using B = std::vector<std::size_t>;
    QTest::newRow("none") << QStringList{} << false << 48 << B{} << false << 0;
    // plan() stops after the silent check, so the remaining columns of this row are not compared.
    QTest::newRow("noreply wins") << QStringList{"cut 5", "noreply"} << true << 0 << B{} << false
                                  << 0;
    QTest::newRow("cut") << QStringList{"cut 20"} << false << 20 << B{} << false << 0;
    // A cut beyond the end leaves the reply whole instead of padding it or failing.
    QTest::newRow("cut past the end") << QStringList{"cut 99"} << false << 48 << B{} << false << 0;
    // The listed sizes are used once: pieces of 5 and 30 bytes, then the remaining 13 in one go.
    QTest::newRow("chunks then the rest")
        << QStringList{"chunks 5,30"} << false << 48 << B{5, 35} << false << 0;
    // Four pieces of 10 and a last one of 8. No break stands at 48, since nothing follows it.
    QTest::newRow("chunks repeated")
        << QStringList{"chunks 10*"} << false << 48 << B{10, 20, 30, 40} << false << 0;
    // The breaks are limited to what is really sent: of 10, 20, 30 and 40, those past byte 25 fall
    // away.
    QTest::newRow("chunks cut short")
        << QStringList{"chunks 10*", "cut 25"} << false << 25 << B{10, 20} << false << 0;
    QTest::newRow("garbage") << QStringList{"garbage 3"} << false << 51 << B{} << false << 0;
    // The pause inside becomes a break after byte 10, while the one before the reply is kept apart
    // in delayBeforeMs. The 700 ms of the break are not compared here.
    QTest::newRow("delays") << QStringList{"delay-before 1500", "delay-inside 10 700"} << false
                            << 48 << B{10} << false << 1500;
    QTest::newRow("hang-up") << QStringList{"hangup 30"} << false << 30 << B{} << true << 0;
    QTest::newRow("stx and lf in data")
        << QStringList{"stx-lf-in-data"} << false << 48 << B{30} << false << 0;
    // The two bytes of garbage move the split from 30 to 32; it stays at the same place within the
    // text.
    QTest::newRow("stx and lf after garbage")
        << QStringList{"garbage 2", "stx-lf-in-data"} << false << 50 << B{32} << false << 0;
}

void TestSimFaults::plan()
{
    QFETCH(QStringList, faults);
    QFETCH(bool, silent);
    QFETCH(int, sent);
    QFETCH(std::vector<std::size_t>, breaks);
    QFETCH(bool, hangUp);
    QFETCH(int, delayBefore);

    const Reply reply = textReply();
    const std::vector<Fault> list = faultsFrom(faults);
    // A fixed seed makes a failing run repeatable, as std::mt19937 yields the same numbers on each
    // platform.
    std::mt19937 rng(1);
    const TransmitPlan p = planTransmission(reply, list, rng);
    QCOMPARE(p.silent, silent);
    // A silent plan sends nothing, so there is nothing more to compare.
    if (silent)
        return;
    QCOMPARE(int(p.bytes.size()), sent);
    std::vector<std::size_t> offsets;
    for (const Break &b : p.breaks)
        offsets.push_back(b.offset);
    QCOMPARE(offsets, breaks);
    QCOMPARE(p.hangUpAfter, hangUp);
    QCOMPARE(p.delayBeforeMs, delayBefore);

    // Garbage comes first and holds nothing a receiver could take for a frame byte; the
    // reply follows unchanged except where STX and LF were put into its data.
    const std::size_t garbage =
        p.bytes.size() > reply.bytes.size() ? p.bytes.size() - reply.bytes.size() : 0;
    // The count of garbage bytes is the excess over the reply's 48. For a shortened plan, such as
    // 20 bytes, it is set to 0 because the unsigned difference would wrap around. A row joining
    // garbage with a cut would therefore be compared at the wrong place.
    for (std::size_t i = 0; i < garbage; ++i)
        QVERIFY(p.bytes[i] != Stx && p.bytes[i] != Lf && p.bytes[i] != Etx && p.bytes[i] != Cr);
    for (std::size_t i = garbage; i < p.bytes.size(); ++i) {
        // The two bytes on either side of the split are the ones overwritten: with the split at 30
        // they are bytes 29 and 30. The test for an empty list must come first, since front()
        // needs an element.
        const bool spoiled = !breaks.empty() && faults.contains("stx-lf-in-data") &&
                             (i + 1 == breaks.front() || i == breaks.front());
        if (!spoiled)
            QCOMPARE(p.bytes[i], reply.bytes[i - garbage]);
    }
    if (faults.contains("stx-lf-in-data")) {
        QCOMPARE(p.bytes[breaks.front() - 1], Lf);
        QCOMPARE(p.bytes[breaks.front()], Stx);
    }
}

// The faults that change what goes out, byte for byte, on the 48-byte text reply.
void TestSimFaults::newFaultBytes_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<std::vector<std::size_t>>("breaks");

    using B = std::vector<std::size_t>;
    const QByteArray r = toBytes(textReply().bytes);
    // The lengths are given because the noise holds a zero byte.
    const QByteArray noise2 = QByteArray("\xFF\x00", 2);
    const QByteArray noise3 = QByteArray("\xFF\x00\x55", 3);
    // Overwrites three bytes, so `text` must have three characters to keep the length. The station
    // stands at byte 1 and the command at byte 4. The array comes in by value, which leaves `r` as
    // it was for the other rows.
    auto with = [](QByteArray bytes, int at, const char *text) {
        return bytes.replace(at, 3, text);
    };
    QByteArray spoiled = r;
    // The split at 30 lies between these two bytes: the first piece ends with LF and the next
    // begins with STX, so that a receiver going by those two bytes alone would see a frame border
    // there.
    spoiled[29] = '\n';
    spoiled[30] = '\x02';

    QTest::newRow("one byte short") << QStringList{"short 1"} << r.chopped(1) << B{};
    // Nothing is left to send, yet newFaultBytes() expects the plan not to be silent: an empty
    // transmission and a withheld reply are kept apart.
    QTest::newRow("short all") << QStringList{"short 48"} << QByteArray() << B{};
    QTest::newRow("short more than all") << QStringList{"short 99"} << QByteArray() << B{};
    // Bytes are taken from the end of the transmission, so the garbage in front stays whole: 3 +
    // 48 - 1 = 50 bytes.
    QTest::newRow("short counts garbage")
        << QStringList{"garbage 3", "short 1"} << noise3 + r.chopped(1) << B{};
    QTest::newRow("cut half") << QStringList{"cut half"} << r.left(24) << B{};
    QTest::newRow("cut-middle") << QStringList{"cut-middle"} << r.left(24) << B{};
    QTest::newRow("double") << QStringList{"double"} << r + r << B{};
    // The garbage goes before the first copy and is not doubled with the reply.
    QTest::newRow("double, garbage once")
        << QStringList{"garbage 2", "double"} << noise2 + r + r << B{};
    // Half is measured after doubling: 96 / 2 = 48 bytes, exactly one whole reply.
    QTest::newRow("double cut to one") << QStringList{"double", "cut half"} << r << B{};
    QTest::newRow("double one byte short")
        << QStringList{"double", "short 1"} << r + r.chopped(1) << B{};
    // Both copies are spoiled, the second at 48 + 30 = 78. No break is put between the copies.
    QTest::newRow("double with stx and lf")
        << QStringList{"double", "stx-lf-in-data"} << spoiled + spoiled << B{30, 78};
    QTest::newRow("station") << QStringList{"station 485"} << with(r, 1, "485") << B{};
    QTest::newRow("command") << QStringList{"command XYZ"} << with(r, 4, "XYZ") << B{};
    // The changed header is in both copies, so the reply is altered first and doubled afterwards.
    QTest::newRow("station and command twice")
        << QStringList{"station 002", "command WTD", "double"}
        << with(with(r, 1, "002"), 4, "WTD").repeated(2) << B{};
    // Long enough to show that the noise starts over after its fifth byte; the two shorter samples
    // are its beginning.
    const QByteArray noise9 = QByteArray("\xFF\x00\x55\x3F\xAA\xFF\x00\x55\x3F", 9);
    // 39 bytes of reply and 9 of noise make 48 again, so the length alone does not tell this from
    // a whole reply.
    QTest::newRow("cut, then noise")
        << QStringList{"cut 39", "noise-after 9"} << r.left(39) + noise9 << B{};
    QTest::newRow("noise after the whole reply")
        << QStringList{"noise-after 2"} << r + noise2 << B{};
    // Another station's refusal of the same command, 16 bytes, before the reply.
    const QByteArray other = QByteArray("\x02"
                                        "002RTD,NG,01\x03\r\n");
    // Each foreign frame is followed by a break, which puts the reply after 32 bytes.
    QTest::newRow("foreign") << QStringList{"foreign 2 300"} << other + other + r << B{16, 32};
    // noreply holds back the station's own reply but not the foreign frames. Three frames have two
    // breaks between them and none after the last.
    QTest::newRow("foreign, no reply")
        << QStringList{"noreply", "foreign 3 300"} << other.repeated(3) << B{16, 32};
    // The cut and the pieces count from the start of the reply, not of the transmission: 16 + 10 =
    // 26 for the break, and 16 + 20 = 36 bytes in total.
    QTest::newRow("foreign, then a cut reply in pieces")
        << QStringList{"foreign 1 300", "chunks 10", "cut 20"} << other + r.left(20) << B{16, 26};
    // The cut falls inside the new station number, leaving STX and two of its digits.
    QTest::newRow("station, then cut in it") << QStringList{"station 999", "cut 3"}
                                             << QByteArray("\x02"
                                                           "99")
                                             << B{};
}

void TestSimFaults::newFaultBytes()
{
    QFETCH(QStringList, faults);
    QFETCH(QByteArray, sent);
    QFETCH(std::vector<std::size_t>, breaks);
    // faultsFrom() drops parse errors, so a mistyped row has to be caught here, by its own text.
    for (const QString &line : faults)
        QVERIFY2(parseFaultLine(line.toStdString()).error.empty(), qPrintable(line));
    std::mt19937 rng(1);
    const TransmitPlan p = planTransmission(textReply(), faultsFrom(faults), rng);
    QVERIFY(!p.silent);
    QCOMPARE(toBytes(p.bytes), sent);
    QCOMPARE(breakOffsets(p), breaks);
}

// The echo of a request, byte for byte and piece for piece.
void TestSimFaults::echoBytes_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QByteArray>("echo");
    QTest::addColumn<std::vector<std::size_t>>("breaks");
    QTest::addColumn<int>("pauseMs");

    using B = std::vector<std::size_t>;
    const QByteArray rrp = frame("RRP", ",0010");
    const QByteArray who = frame("WHO");
    QByteArray whoDamaged = who;
    // LF is 0x0A, and with its lowest bit changed 0x0B.
    whoDamaged.back() = '\x0B';

    QTest::newRow("as received") << rrp << QStringList{} << rrp << B{} << 0;
    // planEcho() is handed the same list as planTransmission() and must pick out the echo faults
    // itself; even noreply does not stop the echo.
    QTest::newRow("the reply's faults leave it alone")
        << rrp << QStringList{"cut 3",     "garbage 2",   "double",           "stx-lf-in-data",
                              "chunks 1*", "station 485", "delay-before 100", "noreply"}
        << rrp << B{} << 0;
    // The last byte before ETX has its lowest bit changed: '0' is 0x30 and becomes 0x31, '1'. The
    // echo is still a well-formed frame, but no longer the request that was sent.
    QTest::newRow("damage before ETX")
        << rrp << QStringList{"echo-damage"} << frame("RRP", ",0011") << B{} << 0;
    // If each of the two lines changed the same bit, the second would undo the first and the echo
    // would be right again.
    QTest::newRow("damage twice is one byte")
        << rrp << QStringList{"echo-damage", "echo-damage"} << frame("RRP", ",0011") << B{} << 0;
    QTest::newRow("damage of a request without numbers: its LF")
        << who << QStringList{"echo-damage"} << whoDamaged << B{} << 0;
    // One bit more would turn the raw byte 0x02 into ETX.
    QTest::newRow("damage that makes no frame byte")
        << frame("WRP", ",0012," + word(0x3002)) << QStringList{"echo-damage"}
        << frame("WRP", ",0012," + word(0x3012)) << B{} << 0;
    // The request has 15 bytes: pieces of 5 and 3, then the remaining 7. Without a number of its
    // own the line takes the default pause.
    QTest::newRow("pieces, then the rest")
        << rrp << QStringList{"echo-chunks 5,3"} << rrp << B{5, 8} << DefaultChunkGapMs;
    QTest::newRow("pieces repeated, own pause")
        << rrp << QStringList{"echo-chunks 4* 7"} << rrp << B{4, 8, 12} << 7;
    // Ten bytes have nine gaps between them, and a pause of 0 is kept as given instead of being
    // replaced by the default.
    QTest::newRow("byte by byte") << who << QStringList{"echo-chunks 1* 0"} << who
                                  << B{1, 2, 3, 4, 5, 6, 7, 8, 9} << 0;
    // With no break planned there is no pause to compare, so the 0 in the last column goes unused.
    QTest::newRow("one piece longer than the frame")
        << rrp << QStringList{"echo-chunks 50"} << rrp << B{} << 0;
    QTest::newRow("damaged, in pieces") << rrp << QStringList{"echo-damage", "echo-chunks 6*"}
                                        << frame("RRP", ",0011") << B{6, 12} << DefaultChunkGapMs;
}

void TestSimFaults::echoBytes()
{
    QFETCH(QByteArray, request);
    QFETCH(QStringList, faults);
    QFETCH(QByteArray, echo);
    QFETCH(std::vector<std::size_t>, breaks);
    QFETCH(int, pauseMs);
    for (const QString &line : faults)
        QVERIFY2(parseFaultLine(line.toStdString()).error.empty(), qPrintable(line));
    std::mt19937 rng(1);
    const Bytes in(request.begin(), request.end());
    const TransmitPlan p = planEcho(in, faultsFrom(faults), rng);
    QCOMPARE(toBytes(p.bytes), echo);
    QCOMPARE(breakOffsets(p), breaks);
    // The pause is held by each break on its own, so they are compared one by one; rows without
    // breaks pass this loop untouched.
    for (const Break &b : p.breaks)
        QCOMPARE(b.pauseMs, pauseMs);
}

void TestSimFaults::streamRepeatsTheReply()
{
    std::mt19937 rng(1);
    const Reply reply = textReply();
    const TransmitPlan p =
        planTransmission(reply, faultsFrom({"stream 2000", "garbage 2", "cut 30"}), rng);
    QCOMPARE(p.streamMs, 2000);
    // The reply as it says itself, without the noise before it or the cut of the first one.
    QCOMPARE(toBytes(p.streamBytes), toBytes(reply.bytes));
    // The cut counts the garbage too: 2 bytes of noise and the first 28 of the reply.
    QCOMPARE(p.bytes.size(), std::size_t(30));
    // A time of 0 is how a plan says that nothing is streamed.
    QCOMPARE(planTransmission(reply, {}, rng).streamMs, 0);

    // In place of a reply, line noise without end.
    const TransmitPlan noise = planTransmission(reply, faultsFrom({"noreply", "stream 3000"}), rng);
    // A stream counts as something to send, so noreply empties the reply itself without making the
    // plan silent.
    QVERIFY(!noise.silent);
    QVERIFY(noise.bytes.empty());
    QCOMPARE(noise.streamMs, 3000);
    // Needed before the loop, which would pass on an empty stream without checking anything.
    QVERIFY(!noise.streamBytes.empty());
    for (const std::uint8_t b : noise.streamBytes)
        QVERIFY(b != Stx && b != Lf && b != Etx && b != Cr);
}

void TestSimFaults::registerAnsweredInstead_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("asked");
    QTest::newRow("one run parameter") << frame("RRP", ",0012") << frame("RRP", ",0057");
    // Asking for register 0000 means all of them; the changed request asks for a single one, so
    // its answer is also shorter than expected.
    QTest::newRow("all run parameters") << frame("RRP", ",0000") << frame("RRP", ",0057");
    // The register is the last number of the request. The pattern number before it, and in the
    // next row the segment number as well, must stay.
    QTest::newRow("a pattern's register")
        << frame("RPD", ",0005,0041") << frame("RPD", ",0005,0057");
    QTest::newRow("a segment's register")
        << frame("RSD", ",0005,0003,0015") << frame("RSD", ",0005,0003,0057");
    QTest::newRow("a text") << frame("RTD", ",0056") << frame("RTD", ",0057");
    // A write would store elsewhere; a request without a register has none to change.
    QTest::newRow("a write") << frame("WRP", ",0012," + word(13000))
                             << frame("WRP", ",0012," + word(13000));
    QTest::newRow("no register") << frame("RCV") << frame("RCV");
    QTest::newRow("WHO") << frame("WHO") << frame("WHO");
}

void TestSimFaults::registerAnsweredInstead()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, asked);
    const Bytes in(request.begin(), request.end());
    // Works on the request, before it is answered; the number is written as four digits, so 57
    // becomes "0057" and the length does not change.
    QCOMPARE(toBytes(withRegister(in, 57)), asked);
}

void TestSimFaults::keptOldWritesAreTakenBack_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    const auto words = [](int count, quint16 v) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += word(v);
        return bytes;
    };
    // Three letters and these zero bytes fill one text field exactly.
    const QByteArray text = QByteArray(TextFieldSize - 3, '\0');
    QTest::newRow("a run parameter")
        << frame("RRP", ",0000") << frame("WRP", ",0012," + word(13000))
        << frame("WRP", ",0012," + word(14000));
    // The 16 words are written in one request, so taking it back has to restore 16 registers, not
    // just the last one stored.
    QTest::newRow("all run parameters")
        << frame("RRP", ",0000") << frame("WRP", ",0000," + words(16, 3))
        << frame("WRP", ",0000," + words(16, 4));
    QTest::newRow("a user parameter") << frame("RUP", ",0002") << frame("WUP", ",0002," + word(7))
                                      << frame("WUP", ",0002," + word(8));
    // The whole pattern is read although one register is written, so a change to a neighbouring
    // register would show as well.
    QTest::newRow("a pattern's register")
        << frame("RPD", ",0005,0000") << frame("WPD", ",0005,0007," + word(7))
        << frame("WPD", ",0005,0007," + word(8));
    QTest::newRow("a whole pattern")
        << frame("RPD", ",0005,0000") << frame("WPD", ",0005,0000," + words(PatternRegisters, 7))
        << frame("WPD", ",0005,0000," + words(PatternRegisters, 8));
    QTest::newRow("a segment's register")
        << frame("RSD", ",0005,0003,0000") << frame("WSD", ",0005,0003,0004," + word(7))
        << frame("WSD", ",0005,0003,0004," + word(8));
    QTest::newRow("a whole segment")
        << frame("RSD", ",0005,0003,0000")
        << frame("WSD", ",0005,0003,0000," + words(SegmentRegisters, 7))
        << frame("WSD", ",0005,0003,0000," + words(SegmentRegisters, 8));
    QTest::newRow("a text") << frame("RTD", ",0012") << frame("WTD", ",0012,ABC" + text)
                            << frame("WTD", ",0012,XYZ" + text);
}

// What keep-old needs of the model: the latest request's writes taken back, and only those.
void TestSimFaults::keptOldWritesAreTakenBack()
{
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    // A fresh model for each row, so that writes of earlier rows cannot reach the values compared
    // here.
    ControllerModel model(Firmware{});
    // Sends a request through the same path as the server's replies. No answer becomes an empty
    // array, which fails the ",OK," checks instead of reading through an empty result.
    const auto ask = [&](const QByteArray &request) {
        const Bytes in(request.begin(), request.end());
        const auto reply = answerRequest(model, {1}, in);
        return reply ? toBytes(reply->bytes) : QByteArray();
    };
    const QByteArray before = ask(read);
    QVERIFY(ask(first).contains(",OK,"));
    const QByteArray kept = ask(read);
    // The first write must really change something. Otherwise `before` and `kept` would be equal,
    // and undoing both writes would look the same as undoing the second alone.
    QVERIFY(kept != before);
    QVERIFY(ask(second).contains(",OK,"));
    // Called right after the second write, with no request in between, because it concerns the
    // latest request.
    model.takeBackWrites();
    QCOMPARE(ask(read), kept);
    // Not taken back, the same write is stored.
    QVERIFY(ask(second).contains(",OK,"));
    // Shows that the second write differs from the first, so that the comparison above could have
    // failed.
    QVERIFY(ask(read) != kept);
}

void TestSimFaults::everyCommandTakesEveryFault_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("fault");

    // The requests are held as QByteArray because some carry binary words and zero bytes.
    const struct
    {
        const char *name;
        QByteArray request;
    } commands[] = {
        {"WHO", frame("WHO")},
        {"RCV", frame("RCV")},
        {"RCS", frame("RCS")},
        {"RRP", frame("RRP", ",0000")},
        {"WRP", frame("WRP", ",0012," + word(13000))},
        {"RUP", frame("RUP", ",0002")},
        {"WUP", frame("WUP", ",0002," + word(12500))},
        {"RPD", frame("RPD", ",0005,0000")},
        {"WPD", frame("WPD", ",0012,0071," + word(32550))},
        {"RSD", frame("RSD", ",0005,0003,0001")},
        {"WSD", frame("WSD", ",0001,0002,0001," + word(12500))},
        {"RTD", frame("RTD", ",0000")},
        {"WTD", frame("WTD", ",0012,ABC" + QByteArray(26, '\0'))},
        {"refused", frame("RUP", ",0513")},
    };
    // Crossed with the 14 requests these 17 faults give 238 rows. A new fault needs a branch of
    // its own in everyCommandTakesEveryFault(), which fails on a kind it does not know, and a
    // place in the list of kinds that may have breaks if it makes any.
    const char *faults[] = {
        "noreply",          "garbage 4",     "stx-lf-in-data", "chunks 1* 0", "delay-before 1200",
        "hangup 10",        "short 1",       "cut half",       "double",      "station 123",
        "command XYZ",      "noise-after 9", "foreign 2 0",    "register 1",  "echo-damage",
        "echo-chunks 1* 0", "keep-old"};
    for (const auto &c : commands) {
        for (const char *f : faults)
            QTest::addRow("%s %s", c.name, f) << c.request << QString(f);
    }
}

// Every fault does its work on the real reply, or the echo, of every command, the writes and
// the display capture included; the reply's faults leave the echo alone, and the other way.
void TestSimFaults::everyCommandTakesEveryFault()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, fault);
    ControllerModel model(Firmware{});
    const Bytes in(request.begin(), request.end());
    const auto reply = answerRequest(model, {1}, in);
    QVERIFY(reply);
    const QByteArray r = toBytes(reply->bytes);
    // The shortest reply is a refusal: 11 bytes up to the comma after "NG", two digits, ETX CR LF.
    // The fixed offsets used below rely on at least this much.
    QVERIFY(r.size() >= 16);
    const std::vector<Fault> faults = faultsFrom({fault});
    std::mt19937 rng(1);
    const TransmitPlan p = planTransmission(*reply, faults, rng);
    const QByteArray sent = toBytes(p.bytes);
    const TransmitPlan echo = planEcho(in, faults, rng);
    const QByteArray echoed = toBytes(echo.bytes);
    // The first word of the line picks the checks below, so "cut half" is found under "cut".
    const QString kind = fault.section(' ', 0, 0);

    if (!kind.startsWith("echo-")) {
        QCOMPARE(echoed, request);
        QVERIFY(echo.breaks.empty());
    }
    QCOMPARE(p.silent, kind == "noreply");
    if (p.silent)
        return;
    QCOMPARE(p.hangUpAfter, kind == "hangup");
    QCOMPARE(p.delayBeforeMs, kind == "delay-before" ? 1200 : 0);
    // These three kinds split the reply; with any other it must go out in one piece.
    if (kind != "chunks" && kind != "stx-lf-in-data" && kind != "foreign")
        QVERIFY(p.breaks.empty());

    if (kind == "garbage") {
        QCOMPARE(sent.mid(4), r);
        for (const char c : sent.left(4))
            QVERIFY(c != '\x02' && c != '\x03' && c != '\r' && c != '\n');
    } else if (kind == "stx-lf-in-data") {
        // One split, inside the payload after ",OK," or ",NG,": the piece before it ends
        // with LF and the next begins with STX; nothing else changes.
        QCOMPARE(p.breaks.size(), std::size_t(1));
        const qsizetype at = qsizetype(p.breaks.front().offset);
        // Both overwritten bytes must lie between the 11 header bytes and the 3 closing ones. A
        // 16-byte refusal leaves bytes 11 and 12, so its split can only be at 12.
        QVERIFY(at - 1 >= 11 && at < r.size() - 3);
        QCOMPARE(sent[at - 1], '\n');
        QCOMPARE(sent[at], '\x02');
        // Putting the two original bytes back must give the reply again, which proves that no
        // other byte was touched.
        QByteArray restored = sent;
        restored[at - 1] = r[at - 1];
        restored[at] = r[at];
        QCOMPARE(restored, r);
    } else if (kind == "chunks") {
        QCOMPARE(sent, r);
        const std::vector<std::size_t> offsets = breakOffsets(p);
        // Single bytes mean a break after each one but the last.
        QCOMPARE(offsets.size(), std::size_t(r.size() - 1));
        for (std::size_t i = 0; i < offsets.size(); ++i)
            QCOMPARE(offsets[i], i + 1);
    } else if (kind == "delay-before") {
        QCOMPARE(sent, r);
    } else if (kind == "hangup") {
        QCOMPARE(sent, r.left(10));
    } else if (kind == "short") {
        QCOMPARE(sent, r.chopped(1));
    } else if (kind == "cut") {
        // Integer division, so a reply of odd length loses the larger half.
        QCOMPARE(sent, r.left(r.size() / 2));
    } else if (kind == "double") {
        QCOMPARE(sent, r + r);
    } else if (kind == "station") {
        QCOMPARE(sent, QByteArray(r).replace(1, 3, "123"));
    } else if (kind == "command") {
        QCOMPARE(sent, QByteArray(r).replace(4, 3, "XYZ"));
    } else if (kind == "noise-after") {
        QCOMPARE(sent.left(r.size()), r);
        QCOMPARE(sent.size(), r.size() + 9);
        for (const char c : sent.mid(r.size()))
            QVERIFY(c != '\x02' && c != '\x03' && c != '\r' && c != '\n');
    } else if (kind == "foreign") {
        // Two refusals from another station, each a piece of its own, then the reply.
        const QByteArray other = "\x02"
                                 "002" +
                                 r.mid(4, 3) + ",NG,01\x03\r\n";
        // The foreign refusal takes over the command of the real reply, bytes 4 to 6, so the
        // station number is what tells it apart from a refusal meant for the program.
        QCOMPARE(sent, other + other + r);
        QCOMPARE(breakOffsets(p), (std::vector<std::size_t>{16, 32}));
    } else if (kind == "register" || kind == "keep-old") {
        // Done in the server, on which request is answered or on what a write stores; the
        // reply goes out as is.
        QCOMPARE(sent, r);
    } else if (kind == "echo-damage") {
        // One byte changed past the first nine, none made STX, ETX, CR or LF.
        QCOMPARE(sent, r);
        QCOMPARE(echoed.size(), request.size());
        // The first nine bytes hold STX, station, command and two more. A request without fields,
        // such as WHO, has just its LF after them.
        QCOMPARE(echoed.left(9), request.left(9));
        int changed = 0;
        for (qsizetype i = 0; i < echoed.size(); ++i) {
            // The comparison adds 1 for a differing byte and 0 for an equal one.
            changed += echoed[i] != request[i];
            // A frame byte in the echo must have stood at the same place in the request; the
            // damage may remove one, as with the LF of WHO, but not create one.
            if (QByteArray("\x02\x03\r\n").contains(echoed[i]))
                QCOMPARE(echoed[i], request[i]);
        }
        QCOMPARE(changed, 1);
        QVERIFY(echo.breaks.empty());
    } else if (kind == "echo-chunks") {
        QCOMPARE(sent, r);
        QCOMPARE(echoed, request);
        const std::vector<std::size_t> offsets = breakOffsets(echo);
        QCOMPARE(offsets.size(), std::size_t(request.size() - 1));
        for (std::size_t i = 0; i < offsets.size(); ++i)
            QCOMPARE(offsets[i], i + 1);
    } else {
        // Reached by a fault that was added to the data without a check for it, which would
        // otherwise pass unnoticed.
        QFAIL(qPrintable("no check for " + fault));
    }
}

void TestSimFaults::randomChunksCoverTheReply()
{
    Reply reply;
    // The length of a display capture: 11 header bytes, 76800 pixels and 3 closing bytes.
    reply.bytes.assign(76814, 0x55);
    const std::vector<Fault> faults = faultsFrom({"chunks random"});
    std::mt19937 rng(742);
    const TransmitPlan p = planTransmission(reply, faults, rng);
    QCOMPARE(p.bytes.size(), reply.bytes.size());
    // More than 100 breaks in 76814 bytes keep the average piece below about 770 bytes, so the
    // reply is really cut up. It also makes back() below valid.
    QVERIFY(p.breaks.size() > 100);
    // Offsets that strictly rise mean that no piece between two breaks is empty; the check after
    // the loop says the same of the last piece.
    for (std::size_t i = 1; i < p.breaks.size(); ++i)
        QVERIFY(p.breaks[i].offset > p.breaks[i - 1].offset);
    QVERIFY(p.breaks.back().offset < p.bytes.size());
}

void TestSimFaults::onceFaultsAreUsedUp()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("control");
    {
        // The stream lives in a block of its own so that the file is written out and closed before
        // FaultControl reads it.
        std::ofstream out(path.toStdString());
        out << "# faults\nonce cut 5\nonce RCS noreply\nchunks 3\nonce explode\n";
    }
    // One fault is given at the start and the others come from the file. "once" has to hold for
    // both, though only the file has a line to remove.
    FaultControl control({parseFaultLine("once garbage 2").fault}, path.toStdString());
    std::vector<std::string> warnings;

    std::vector<Fault> first = control.take("WHO", warnings);
    QCOMPARE(first.size(), std::size_t(3));    // garbage, cut, chunks
    QCOMPARE(warnings.size(), std::size_t(1)); // the line it does not understand
    // Just the used "once cut 5" is gone. The comment, the line waiting for RCS, the lasting one
    // and the one not understood stay as the user wrote them.
    QCOMPARE(readLines(path),
             (QStringList{"# faults", "once RCS noreply", "chunks 3", "once explode"}));

    std::vector<Fault> second = control.take("RCS", warnings);
    // The noreply that waited for RCS, and the lasting chunks. The garbage and the cut were used
    // up by the WHO request.
    QCOMPARE(second.size(), std::size_t(2));
    QCOMPARE(second[0].kind, FaultKind::NoReply);
    QCOMPARE(readLines(path), (QStringList{"# faults", "chunks 3", "once explode"}));

    QFile::remove(path);
    // The file is looked at again on each call: without it the lasting chunks are gone too, and a
    // missing file is no error.
    QVERIFY(control.take("RCS", warnings).empty());
}

void TestSimFaults::echoFaultsWaitForAnEcho()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("control");
    {
        std::ofstream out(path.toStdString());
        out << "once echo-damage\nonce cut 5\nRRP echo-chunks 1*\n";
    }
    // An echo fault from the start list as well, to show that the filter also guards "once" faults
    // that have no line in the file.
    FaultControl control({parseFaultLine("once echo-chunks 3").fault}, path.toStdString());
    std::vector<std::string> warnings;
    // Reduces the faults to their kinds, in the order take() returns them, so that order is part
    // of what is compared.
    const auto kinds = [](const std::vector<Fault> &faults) {
        std::vector<FaultKind> out;
        for (const Fault &f : faults)
            out.push_back(f.kind);
        return out;
    };

    // A reply without --echo takes its own faults; the echo faults stay, "once" ones too.
    const auto replyOnly = [](const Fault &f) {
        return !isEchoFault(f);
    };
    // The cut is the one fault here that concerns the reply. A fault the filter turns away must
    // not be used up, or the later echo would find nothing.
    QCOMPARE(kinds(control.take("RRP", warnings, replyOnly)), std::vector{FaultKind::Cut});
    QCOMPARE(readLines(path), (QStringList{"once echo-damage", "RRP echo-chunks 1*"}));

    // The echo of a request nobody answers takes the echo faults alone and uses them up.
    QCOMPARE(kinds(control.take("RRP", warnings, isEchoFault)),
             (std::vector{FaultKind::EchoChunks, FaultKind::EchoDamage, FaultKind::EchoChunks}));
    // Both "once" echo faults are used up, the one from the start list and the one in the file;
    // the lasting line for RRP remains.
    QCOMPARE(readLines(path), QStringList{"RRP echo-chunks 1*"});
    // The remaining line names RRP, so a WHO request gets nothing from it.
    QVERIFY(control.take("WHO", warnings, isEchoFault).empty());
    QVERIFY(warnings.empty());
}

// No window is needed, so the tests run without a display. The .moc file has to be included after
// the class because a class with Q_OBJECT is defined in this source file instead of a header.
QTEST_GUILESS_MAIN(TestSimFaults)
#include "tst_simfaults.moc"
