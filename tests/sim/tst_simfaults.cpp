// The simulator's fault control: the control lines, how a reply is cut, split and
// spoiled, and how one-shot faults are used up.
#include "FaultControl.h"
#include "FaultPlan.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace vq742sim;

Q_DECLARE_METATYPE(std::vector<std::size_t>)

namespace {

// A one-text reply: 16 header and echo bytes, 29 text bytes, ETX CR LF.
Reply textReply()
{
    Reply reply;
    const std::string head = "\x02"
                             "001RTD,OK,0012,";
    reply.bytes.assign(head.begin(), head.end());
    reply.dataOffset = reply.bytes.size();
    reply.bytes.resize(reply.bytes.size() + 29, 'a');
    reply.bytes.insert(reply.bytes.end(), {Etx, Cr, Lf});
    return reply;
}

std::vector<Fault> faultsFrom(const QStringList &lines)
{
    std::vector<Fault> faults;
    for (const QString &line : lines)
        faults.push_back(parseFaultLine(line.toStdString()).fault);
    return faults;
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestSimFaults : public QObject
{
    Q_OBJECT

private slots:
    void controlLines_data();
    void controlLines();
    void plan_data();
    void plan();
    void randomChunksCoverTheReply();
    void onceFaultsAreUsedUp();
};

void TestSimFaults::controlLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("appliesTo");
    QTest::addColumn<QString>("notTo");

    QTest::newRow("plain") << "noreply" << true << "WHO"
                           << "";
    QTest::newRow("once for one command") << "once RCS hangup 3000" << true << "RCS"
                                          << "WHO";
    QTest::newRow("chunks with gap") << "RTD chunks 5,30* 50" << true << "RTD"
                                     << "RCS";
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
    QTest::newRow("zero chunk") << "chunks 0,5" << false << ""
                                << "";
    QTest::newRow("lower-case command") << "rcs cut 5" << false << ""
                                        << "";
}

void TestSimFaults::controlLines()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    QFETCH(QString, appliesTo);
    QFETCH(QString, notTo);
    const FaultLine parsed = parseFaultLine(line.toStdString());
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
    QTest::addColumn<int>("sent");
    QTest::addColumn<std::vector<std::size_t>>("breaks");
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<int>("delayBefore");

    using B = std::vector<std::size_t>;
    QTest::newRow("none") << QStringList{} << false << 48 << B{} << false << 0;
    QTest::newRow("noreply wins") << QStringList{"cut 5", "noreply"} << true << 0 << B{} << false
                                  << 0;
    QTest::newRow("cut") << QStringList{"cut 20"} << false << 20 << B{} << false << 0;
    QTest::newRow("cut past the end") << QStringList{"cut 99"} << false << 48 << B{} << false << 0;
    QTest::newRow("chunks then the rest")
        << QStringList{"chunks 5,30"} << false << 48 << B{5, 35} << false << 0;
    QTest::newRow("chunks repeated")
        << QStringList{"chunks 10*"} << false << 48 << B{10, 20, 30, 40} << false << 0;
    QTest::newRow("chunks cut short")
        << QStringList{"chunks 10*", "cut 25"} << false << 25 << B{10, 20} << false << 0;
    QTest::newRow("garbage") << QStringList{"garbage 3"} << false << 51 << B{} << false << 0;
    QTest::newRow("delays") << QStringList{"delay-before 1500", "delay-inside 10 700"} << false
                            << 48 << B{10} << false << 1500;
    QTest::newRow("hang-up") << QStringList{"hangup 30"} << false << 30 << B{} << true << 0;
    QTest::newRow("stx and lf in data")
        << QStringList{"stx-lf-in-data"} << false << 48 << B{30} << false << 0;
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
    std::mt19937 rng(1);
    const TransmitPlan p = planTransmission(reply, list, rng);
    QCOMPARE(p.silent, silent);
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
    for (std::size_t i = 0; i < garbage; ++i)
        QVERIFY(p.bytes[i] != Stx && p.bytes[i] != Lf && p.bytes[i] != Etx && p.bytes[i] != Cr);
    for (std::size_t i = garbage; i < p.bytes.size(); ++i) {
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

void TestSimFaults::randomChunksCoverTheReply()
{
    Reply reply;
    reply.bytes.assign(76814, 0x55);
    const std::vector<Fault> faults = faultsFrom({"chunks random"});
    std::mt19937 rng(742);
    const TransmitPlan p = planTransmission(reply, faults, rng);
    QCOMPARE(p.bytes.size(), reply.bytes.size());
    QVERIFY(p.breaks.size() > 100);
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
        std::ofstream out(path.toStdString());
        out << "# faults\nonce cut 5\nonce RCS noreply\nchunks 3\nonce explode\n";
    }
    FaultControl control({parseFaultLine("once garbage 2").fault}, path.toStdString());
    std::vector<std::string> warnings;

    std::vector<Fault> first = control.take("WHO", warnings);
    QCOMPARE(first.size(), std::size_t(3));    // garbage, cut, chunks
    QCOMPARE(warnings.size(), std::size_t(1)); // the line it does not understand
    QCOMPARE(readLines(path),
             (QStringList{"# faults", "once RCS noreply", "chunks 3", "once explode"}));

    std::vector<Fault> second = control.take("RCS", warnings);
    QCOMPARE(second.size(), std::size_t(2));
    QCOMPARE(second[0].kind, FaultKind::NoReply);
    QCOMPARE(readLines(path), (QStringList{"# faults", "chunks 3", "once explode"}));

    QFile::remove(path);
    QVERIFY(control.take("RCS", warnings).empty());
}

QTEST_GUILESS_MAIN(TestSimFaults)
#include "tst_simfaults.moc"
