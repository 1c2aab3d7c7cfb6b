/*
 * Puts the segment-data windows through the shared fault bench, with reads of one register, a read
 * of a whole segment and a write. forms() lists the commands, and a helper in it builds the step
 * that fills the pattern, segment and register boxes. The bench takes its rows from the list in
 * faults_data() and runs them from the same list in faults(), once initTestCase() has started it.
 */
#include "FaultMatrix.h"

#include <QTest>

using namespace FaultMatrix;

namespace {
constexpr int Port = 7;
// Register 15 of a segment, a time-signal register (a plain number), is where the middle of
// the 29 words of a whole segment falls. Reads look at pattern 5 segment 3, writes go to
// pattern 7 segment 4.
constexpr int Register = 15;

QList<CommandForm> forms()
{
    // The inner lambda copies both strings because it is stored in the form and called after
    // forms() has returned, when references to the arguments would dangle. It ignores the case
    // number, so a read form fills in the same boxes for each case.
    const auto boxes = [](const QString &pattern, const QString &segment) {
        return [pattern, segment](QWidget &w, int) {
            setBox(w, QStringLiteral("Text3"), pattern);
            setBox(w, QStringLiteral("Text4"), segment);
            setBox(w, QStringLiteral("Text2"), QString::number(Register));
        };
    };
    // The 29 words are 58 data bytes, and register 15 starts at byte 2 * (15 - 1) = 28, with 28
    // bytes before its word and 28 after. Both read lengths leave 29 bytes around the data: 31 - 2
    // and 87 - 58.
    return {
        {.name = QStringLiteral("RSD one"),
         .command = QStringLiteral("RSD"),
         .reply = "RSD",
         .replyLength = 31,
         .fill = boxes(QStringLiteral("5"), QStringLiteral("3")),
         .button = QStringLiteral("cmdRead"),
         .shown = labelText(QStringLiteral("Label6")),
         .mark = markLabel(QStringLiteral("Label6")),
         .asSent = wordAsSent(2, 0),
         .otherRegister = Register - 1},
        {.name = QStringLiteral("RSD all"),
         .command = QStringLiteral("RSD"),
         .reply = "RSD",
         .replyLength = 87,
         .fill = boxes(QStringLiteral("5"), QStringLiteral("3")),
         .button = QStringLiteral("cmdAllRead"),
         .shown = gridValue(Register),
         .mark = markGridValue(Register),
         .asSent = wordAsSent(58, 2 * (Register - 1)),
         .otherRegister = Register},
        {.name = QStringLiteral("WSD read"),
         .command = QStringLiteral("WSD"),
         .reply = "RSD",
         .replyLength = 31,
         .fill = boxes(QStringLiteral("7"), QStringLiteral("4")),
         .button = QStringLiteral("cmdRead"),
         .shown = labelText(QStringLiteral("Label6")),
         .mark = markLabel(QStringLiteral("Label6")),
         .asSent = wordAsSent(2, 0),
         .otherRegister = Register - 1},
        {.name = QStringLiteral("WSD write"),
         .command = QStringLiteral("WSD"),
         .reply = "WSD",
         .replyLength = 28,
         .fill =
             [boxes](QWidget &w, int n) {
                 // The boxes step is reused with the write target, so the writes leave pattern 5
                 // segment 3, which the RSD forms read, untouched.
                 boxes(QStringLiteral("7"), QStringLiteral("4"))(w, n);
                 setBox(w, QStringLiteral("Text5"), QString::number(100 + n));
             },
         .button = QStringLiteral("cmdWrite"),
         .shown = labelText(QStringLiteral("Label6")),
         .mark = markLabel(QStringLiteral("Label6")),
         .written =
             [](int n) {
                 // The register is a plain number, so the expected text equals the typed one: case
                 // 3 types and expects "103". Changing the entry above means changing this too.
                 return QString::number(100 + n);
             }},
    };
}
} // namespace

class SegmentFaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_bench.start()); }
    void faults_data() { m_bench.addRows(m_forms); }
    void faults() { m_bench.run(m_forms); }

private:
    Bench m_bench{Port};
    const QList<CommandForm> m_forms = forms();
};

QTEST_MAIN(SegmentFaultsTest)
#include "SegmentFaultsTest.moc"
