/*
 * Runs a table of user-parameter exchanges through the shared fault bench, one row set per form.
 * Each form says how to fill the window, which button sends the command, how long the reply is,
 * and how to read back what the window shows. The bench is started once, then the same list of
 * forms both names the data rows and drives each run, so the two cannot drift apart.
 */
#include "FaultMatrix.h"
#include "userparams/UserParamScale.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace FaultMatrix;

namespace {
// Run a second time as the slow-line rows (VQ742_FAULTS_9600 set): the replies that take
// longer than the time-out on the wire, at 9600 baud.
const bool SlowLine = qEnvironmentVariableIsSet("VQ742_FAULTS_9600");
// Port and baud follow SlowLine, which is read once at static initialisation. The variable counts
// as set even when its value is empty, so it must be absent for the 115200 run.
const int Port = SlowLine ? 10 : 8;
const int Baud = SlowLine ? 9600 : 115200;
constexpr double Firmware = 2.2;
// 512 words: the middle of the data is the low byte of register 256.
constexpr int Register = 256;
constexpr int RegisterCount = 512;

// A register that holds its raw number as it is, written in the write cases.
int plainRegister()
{
    for (int r = 1; r <= RegisterCount; ++r) {
        if (userParamScale(Firmware, r) == UserParamScale::Plain)
            return r;
    }
    // qFatal does not return, so the function needs no value here.
    qFatal("no plain user parameter");
}

QList<CommandForm> forms()
{
    const auto registerBox = [](int number) {
        // The number is captured by value because the fill functions run after forms() has
        // returned.
        return [number](QWidget &w, int) {
            setBox(w, QStringLiteral("txtRegNo"), QString::number(number));
        };
    };
    const int written = plainRegister();
    // Reply lengths are the data plus 19 bytes: one word gives 21, and 512 words give 1024 + 19 =
    // 1043. In the full read, register 256 starts at data byte 2 * 255 = 510.
    return {
        {.name = QStringLiteral("RUP one"),
         .command = QStringLiteral("RUP"),
         .reply = "RUP",
         .replyLength = 21,
         .fill = registerBox(Register),
         .button = QStringLiteral("cmdRead"),
         .shown = labelText(QStringLiteral("lblReadValue")),
         .mark = markLabel(QStringLiteral("lblReadValue")),
         .asSent = wordAsSent(2, 0),
         .otherRegister = Register - 1},
        {.name = QStringLiteral("RUP all"),
         .command = QStringLiteral("RUP"),
         .reply = "RUP",
         .replyLength = 1043,
         .fill = [](QWidget &, int) {},
         .button = QStringLiteral("cmdAllRead"),
         .shown = gridValue(Register),
         .mark = markGridValue(Register),
         .asSent = wordAsSent(2 * RegisterCount, 2 * (Register - 1)),
         .otherRegister = Register},
        {.name = QStringLiteral("WUP read"),
         .command = QStringLiteral("WUP"),
         .reply = "RUP",
         .replyLength = 21,
         .fill = registerBox(written),
         .button = QStringLiteral("cmdRead"),
         .shown = labelText(QStringLiteral("lblReadValue")),
         .mark = markLabel(QStringLiteral("lblReadValue")),
         .asSent = wordAsSent(2, 0),
         .otherRegister = written + 1},
        {.name = QStringLiteral("WUP write"),
         .command = QStringLiteral("WUP"),
         .reply = "WUP",
         .replyLength = 18,
         .fill =
             [registerBox, written](QWidget &w, int n) {
                 registerBox(written)(w, n);
                 setBox(w, QStringLiteral("txtWriteValue"), QString::number(n));
             },
         .button = QStringLiteral("cmdWrite"),
         .shown = labelText(QStringLiteral("lblReadValue")),
         .mark = markLabel(QStringLiteral("lblReadValue")),
         .written =
             [](int n) {
                 // The register is plain, so the number typed is expected back unscaled.
                 return QString::number(n);
             }},
    };
}
} // namespace

class UserParamFaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_bench.start());
        // The reading window names its rows from the list beside the program.
        const QString list = QStringLiteral("UP220.TXT");
        // The copy needs the folder of a started bench, and QFile::copy fails if the target
        // already exists.
        QVERIFY(QFile::copy(QDir(QStringLiteral(VQ742_NAME_LIST_DIR)).filePath(list),
                            QDir(m_bench.folder()).filePath(list)));
    }
    void faults_data() { m_bench.addRows(m_forms); }
    void faults() { m_bench.run(m_forms); }

private:
    Bench m_bench{Port, {}, Baud, Baud};
    // Built with the test object, so a missing plain register aborts before initTestCase runs.
    const QList<CommandForm> m_forms = forms();
};

QTEST_MAIN(UserParamFaultsTest)
#include "UserParamFaultsTest.moc"
