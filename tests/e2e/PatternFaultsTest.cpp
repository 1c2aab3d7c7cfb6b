/*
 * Describes four exchanges of the pattern windows for the shared fault bench: reading one
 * register, reading a whole pattern, reading back in the write window, and writing. forms() only
 * builds the descriptions; the bench starts once, turns them into table rows and then runs one
 * case per row.
 */
#include "FaultMatrix.h"

#include <QTest>

using namespace FaultMatrix;

namespace {
constexpr int Port = 6;
// Register 41 of a pattern, an end segment (a plain number), is where the middle of the
// 81 words of a whole pattern falls. Reads look at pattern 5, writes go to pattern 7.
constexpr int Register = 41;

QList<CommandForm> forms()
{
    // Makes a fill function that keeps its own copy of the pattern number, as it is called long
    // after forms() has returned. It ignores the case number.
    const auto boxes = [](const QString &pattern) {
        return [pattern](QWidget &w, int) {
            setBox(w, QStringLiteral("Text3"), pattern);
            setBox(w, QStringLiteral("Text2"), QString::number(Register));
        };
    };
    // A whole pattern is 81 words, 162 bytes. Register 41 starts at byte 2 * (41 - 1) = 80, so its
    // bytes 80 and 81 are the two middle ones. A single register's data is just its 2 bytes, from
    // offset 0.
    return {
        {.name = QStringLiteral("RPD one"),
         .command = QStringLiteral("RPD"),
         .reply = "RPD",
         .replyLength = 26,
         .fill = boxes(QStringLiteral("5")),
         .button = QStringLiteral("cmdRead"),
         .shown = labelText(QStringLiteral("Label6")),
         .mark = markLabel(QStringLiteral("Label6")),
         .asSent = wordAsSent(2, 0),
         .otherRegister = Register - 1},
        {.name = QStringLiteral("RPD all"),
         .command = QStringLiteral("RPD"),
         .reply = "RPD",
         .replyLength = 186,
         .fill = boxes(QStringLiteral("5")),
         .button = QStringLiteral("cmdAllRead"),
         .shown = gridValue(Register),
         .mark = markGridValue(Register),
         .asSent = wordAsSent(162, 2 * (Register - 1)),
         .otherRegister = Register},
        {.name = QStringLiteral("WPD read"),
         .command = QStringLiteral("WPD"),
         .reply = "RPD",
         .replyLength = 26,
         .fill = boxes(QStringLiteral("7")),
         .button = QStringLiteral("cmdRead"),
         .shown = labelText(QStringLiteral("Label6")),
         .mark = markLabel(QStringLiteral("Label6")),
         .asSent = wordAsSent(2, 0),
         .otherRegister = Register - 1},
        {.name = QStringLiteral("WPD write"),
         .command = QStringLiteral("WPD"),
         .reply = "WPD",
         .replyLength = 23,
         .fill =
             [boxes](QWidget &w, int n) {
                 boxes(QStringLiteral("7"))(w, n);
                 // The case number is the value written, so a value left by an earlier case is not
                 // mistaken for this one.
                 setBox(w, QStringLiteral("Text4"), QString::number(n));
             },
         .button = QStringLiteral("cmdWrite"),
         .shown = labelText(QStringLiteral("Label6")),
         .mark = markLabel(QStringLiteral("Label6")),
         .written =
             [](int n) {
                 return QString::number(n);
             }},
    };
}
} // namespace

class PatternFaultsTest : public QObject
{
    Q_OBJECT
private slots:
    // If this fails, Qt Test runs none of the cases.
    void initTestCase() { QVERIFY(m_bench.start()); }
    void faults_data() { m_bench.addRows(m_forms); }
    void faults() { m_bench.run(m_forms); }

private:
    Bench m_bench{Port};
    // Rows store an index into this list, so adding and running them must use the same list in the
    // same order.
    const QList<CommandForm> m_forms = forms();
};

QTEST_MAIN(PatternFaultsTest)
#include "PatternFaultsTest.moc"
