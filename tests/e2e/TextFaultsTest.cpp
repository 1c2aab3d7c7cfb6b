#include "FaultMatrix.h"
#include "textdata/TextField.h"

#include <QTest>

using namespace FaultMatrix;

namespace {
// Run a second time as the slow-line rows (VQ742_FAULTS_9600 set): the replies that take
// longer than the time-out on the wire, at 9600 baud.
const bool SlowLine = qEnvironmentVariableIsSet("VQ742_FAULTS_9600");
const int Port = SlowLine ? 11 : 9;
const int Baud = SlowLine ? 9600 : 115200;
// With 100 pattern names there are 111 texts: the middle of the data is bytes 13 and 14 of
// text 56. A one-text reply has its middle at the same bytes of its one text.
constexpr int Register = 56;
constexpr int WrittenRegister = 20;

// The text shown once bytes 13 and 14 of its field arrived as LF and STX.
QString textAsSent(const QString &good)
{
    const std::optional<TextField> field = encodeTextField(good).field;
    if (!field)
        return {};
    QByteArray bytes = field->bytes().toByteArray();
    bytes[13] = '\n';
    bytes[14] = '\x02';
    return textForDisplay(decodeTextField(*TextField::fromBytes(bytes)));
}

QList<CommandForm> forms()
{
    const auto registerBox = [](int number) {
        return [number](QWidget &w, int) {
            setBox(w, QStringLiteral("txtRegNo"), QString::number(number));
        };
    };
    return {
        {.name = QStringLiteral("RTD one"),
         .command = QStringLiteral("RTD"),
         .reply = "RTD",
         .replyLength = 48,
         .fill = registerBox(Register),
         .button = QStringLiteral("cmdRead"),
         .shown = labelText(QStringLiteral("lblReadValue")),
         .mark = markLabel(QStringLiteral("lblReadValue")),
         .asSent = textAsSent,
         .otherRegister = Register + 1},
        {.name = QStringLiteral("RTD all"),
         .command = QStringLiteral("RTD"),
         .reply = "RTD",
         .reception = Reception::Texts,
         .replyLength = 3238,
         .fill = [](QWidget &, int) {},
         .button = QStringLiteral("cmdAllRead"),
         .shown = gridValue(Register),
         .mark = markGridValue(Register),
         .asSent = textAsSent,
         .otherRegister = Register},
        {.name = QStringLiteral("WTD read"),
         .command = QStringLiteral("WTD"),
         .reply = "RTD",
         .replyLength = 48,
         .fill = registerBox(WrittenRegister),
         .button = QStringLiteral("cmdRead"),
         .shown = labelText(QStringLiteral("lblReadValue")),
         .mark = markLabel(QStringLiteral("lblReadValue")),
         .asSent = textAsSent,
         .otherRegister = WrittenRegister + 1},
        {.name = QStringLiteral("WTD write"),
         .command = QStringLiteral("WTD"),
         .reply = "WTD",
         .replyLength = 18,
         .fill =
             [registerBox](QWidget &w, int n) {
                 registerBox(WrittenRegister)(w, n);
                 setBox(w, QStringLiteral("txtWriteValue"), QStringLiteral("FAULT CASE %1").arg(n));
             },
         .button = QStringLiteral("cmdWrite"),
         .shown = labelText(QStringLiteral("lblReadValue")),
         .mark = markLabel(QStringLiteral("lblReadValue")),
         .written =
             [](int n) {
                 return QStringLiteral("FAULT CASE %1").arg(n);
             }},
    };
}
} // namespace

class TextFaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_bench.start()); }
    void faults_data() { m_bench.addRows(m_forms); }
    void faults() { m_bench.run(m_forms); }

private:
    Bench m_bench{Port, {}, Baud, Baud};
    const QList<CommandForm> m_forms = forms();
};

QTEST_MAIN(TextFaultsTest)
#include "TextFaultsTest.moc"
