#include "Controls.h"
#include "CurrentValueRowIndex.h"
#include "FaultMatrix.h"
#include "app/Form1.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

using namespace FaultMatrix;

namespace {
constexpr int Port = 3;

QList<CommandForm> forms()
{
    // The digital inputs of the current values: a word the simulator holds at 0, and the one
    // the middle of the reply's data falls into.
    const QString inputs = QStringLiteral("lblReadValue_%1").arg(currentValueRowIndex("DI"));
    return {
        {.name = QStringLiteral("WHO"),
         .command = QStringLiteral("WHO"),
         .reply = "WHO",
         .reception = Reception::Assembled,
         .replyLength = 50,
         .fill = [](QWidget &, int) {},
         .button = QStringLiteral("cmdRead"),
         .shown = labelText(QStringLiteral("lblReadValue")),
         .mark = markLabel(QStringLiteral("lblReadValue")),
         // The first piece ends in LF and is a frame of its own: its text up to the three
         // bytes before that LF.
         .asSent =
             [](const QString &good) {
                 return good.left(good.size() / 2 - 3);
             }},
        // The main window asks WHO as its port opens and shows the firmware version.
        {.name = QStringLiteral("Form1 opening"),
         .command = QStringLiteral("Form1"),
         .reply = "WHO",
         .reception = Reception::Assembled,
         .replyLength = 50,
         .fill =
             [](QWidget &w, int) {
                 auto *port = child<QComboBox>(w, QStringLiteral("cmbPort"));
                 port->setCurrentIndex(Port - 1);
                 emit port->activated(Port - 1);
                 auto *button = child<QAbstractButton>(w, QStringLiteral("cmdPortOpen"));
                 if (button->text() == QLatin1String("Port Close"))
                     button->click();
             },
         .button = QStringLiteral("cmdPortOpen"),
         .shown = labelText(QStringLiteral("lblFW_Ver")),
         .mark = markLabel(QStringLiteral("lblFW_Ver")),
         // The first piece ends in LF and is a frame of its own, whose text is cut before the
         // version: nothing to show.
         .asSent = [](const QString &) { return QString(); },
         .open =
             [] {
                 return std::make_unique<Form1>();
             }},
        {.name = QStringLiteral("RCV"),
         .command = QStringLiteral("RCV"),
         .reply = "RCV",
         .replyLength = 59,
         .fill = [](QWidget &, int) {},
         .button = QStringLiteral("cmdRead"),
         .shown = labelText(inputs),
         .mark = markLabel(inputs),
         .asSent = wordAsSent(45, 22)},
    };
}
} // namespace

class LinkFaultsTest : public QObject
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

QTEST_MAIN(LinkFaultsTest)
#include "LinkFaultsTest.moc"
