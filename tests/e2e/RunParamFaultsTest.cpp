/*
 * Runs the run-parameter windows, reads as well as writes, through a shared bench of fault cases.
 * forms() describes the commands as data: what to fill in, which button to click, how long the
 * good reply is and where the result appears. The same list goes to the bench twice, first in
 * faults_data() to add the rows and then in faults(), which Qt Test calls once per row.
 */
#include "FaultMatrix.h"

#include <QTest>

using namespace FaultMatrix;

namespace {
constexpr int Port = 5;
// The target temperature, raw / 100 - 100: case n writes 20.00 + n / 4.
constexpr int WrittenRegister = 12;

QString writeEntry(int n)
{
    // Steps of 0.25 fit two decimals exactly, so the text loses nothing: n = 3 gives "20.75".
    return QString::number(20 + 0.25 * n, 'f', 2);
}

QList<CommandForm> forms()
{
    const auto oneRegister = [](QWidget &w, int) {
        setBox(w, QStringLiteral("cmbRegNo"), QString::number(WrittenRegister));
    };
    // A register is two bytes, so 13 of them make 26 data bytes and register 7 starts at byte 2 *
    // (7 - 1) = 12. The reply lengths agree: 21 - 2 and 45 - 26 both leave 19 bytes around the
    // data.
    return {
        {.name = QStringLiteral("RRP one"),
         .command = QStringLiteral("RRP"),
         .reply = "RRP",
         .replyLength = 21,
         .fill = oneRegister,
         .button = QStringLiteral("cmdRead"),
         .shown = labelText(QStringLiteral("lblReadValue")),
         .mark = markLabel(QStringLiteral("lblReadValue")),
         .asSent = wordAsSent(2, 0),
         .otherRegister = WrittenRegister + 1},
        // Thirteen words: the middle of the data is register 7.
        {.name = QStringLiteral("RRP all"),
         .command = QStringLiteral("RRP"),
         .reply = "RRP",
         .replyLength = 45,
         .fill = [](QWidget &, int) {},
         .button = QStringLiteral("cmdAllRead"),
         .shown = labelText(QStringLiteral("lblAllReadValue7")),
         .mark = markLabel(QStringLiteral("lblAllReadValue7")),
         .asSent = wordAsSent(26, 12),
         .otherRegister = WrittenRegister},
        {.name = QStringLiteral("WRP read"),
         .command = QStringLiteral("WRP"),
         .reply = "RRP",
         .replyLength = 21,
         .fill = oneRegister,
         .button = QStringLiteral("cmdRead"),
         .shown = labelText(QStringLiteral("lblReadValue")),
         .mark = markLabel(QStringLiteral("lblReadValue")),
         .asSent = wordAsSent(2, 0),
         .otherRegister = WrittenRegister + 1},
        {.name = QStringLiteral("WRP write"),
         .command = QStringLiteral("WRP"),
         .reply = "WRP",
         .replyLength = 18,
         .fill =
             [](QWidget &w, int n) {
                 setBox(w, QStringLiteral("cmbRegNo"), QString::number(WrittenRegister));
                 setBox(w, QStringLiteral("txtWriteValue"), writeEntry(n));
             },
         .button = QStringLiteral("cmdWrite"),
         .shown = labelText(QStringLiteral("lblReadValue")),
         .mark = markLabel(QStringLiteral("lblReadValue")),
         .written =
             [](int n) {
                 // Keep this in step with writeEntry(): (20 + 0.25 * n + 100) * 100 = 12000 + 25 *
                 // n, so "20.25" typed for n = 1 is expected back as 12025.
                 return QString::number(12000 + 25 * n);
             }},
    };
}
} // namespace

class RunParamFaultsTest : public QObject
{
    Q_OBJECT
private slots:
    // If this check fails, Qt Test runs none of the rows.
    void initTestCase() { QVERIFY(m_bench.start()); }
    void faults_data() { m_bench.addRows(m_forms); }
    void faults() { m_bench.run(m_forms); }

private:
    Bench m_bench{Port};
    const QList<CommandForm> m_forms = forms();
};

QTEST_MAIN(RunParamFaultsTest)
#include "RunParamFaultsTest.moc"
