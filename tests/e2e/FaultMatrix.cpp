#include "FaultMatrix.h"

#include "Controls.h"
#include "IdleWatch.h"
#include "MessageRecorder.h"
#include "app/CommandWindows.h"
#include "link/Exchange.h"
#include "link/ProgramFolder.h"
#include "link/ResponseTimer.h"
#include "link/SerialLink.h"
#include "windows/CommandWindow.h"
#include "windows/Messages.h"
#include "windows/RegisterTableModel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace FaultMatrix {
namespace {

// What a spoiled reply has to end in under the program's rules.
enum class Due {
    Dropped, // not this window's reply, or none: one "Communication Error.", nothing new shown
    Shown,   // taken as it is: the value shown, no message
    AsSent,  // taken with LF and STX in its data: the value as sent, no message
    Late,    // "Communication Error." first, then the value once the reply comes
    Lost,    // the line hung up: one port-lost message, nothing shown
};

const QString NoReply = QStringLiteral("no reply");
const QString OneByteShort = QStringLiteral("one byte short");
const QString CutInTheMiddle = QStringLiteral("cut in the middle");
const QString NoiseBeforeStx = QStringLiteral("noise before STX");
const QString StxLfInData = QStringLiteral("STX and LF in the data");
const QString OneBytePerChunk = QStringLiteral("one byte per chunk");
const QString TwiceTheLength = QStringLiteral("twice the length");
const QString Delay = QStringLiteral("delay of 1.2 s");
const QString OtherStation = QStringLiteral("another station");
const QString OtherCommand = QStringLiteral("another command");
const QString HangUp = QStringLiteral("hang-up mid-reply");
// The silence rule end to end: a reply in three pieces, 900 ms apart, is in time; 1100 ms
// apart, it is late once.
const QString Gaps900 = QStringLiteral("pieces 900 ms apart");
const QString Gaps1100 = QStringLiteral("pieces 1100 ms apart");
// The reply cut where its trailer would begin and filled up to its length with noise.
const QString CutThenNoise = QStringLiteral("cut, then noise");
// A late reply to an earlier request for another register.
const QString OtherRegister = QStringLiteral("reply for another register");
// Another station's frames every 300 ms for 2.1 s, and no reply: the time-out runs during them.
const QString ForeignTraffic = QStringLiteral("another station's traffic");
// After its reply the device goes on sending it for 2 s.
const QString Streaming = QStringLiteral("device that keeps sending");
// In place of its reply the device sends line noise for 3 s.
const QString EndlessNoise = QStringLiteral("endless noise, no reply");
// Through an adapter that echoes the request: the echo in pieces 20 ms apart, and an echo
// spoiled by a collision (one byte changed) before a good reply.
const QString EchoInPieces = QStringLiteral("echo in pieces");
const QString EchoDamaged = QStringLiteral("echo damaged");

constexpr int NoiseBytes = 9;
constexpr int ForeignFrames = 8;
constexpr int ForeignGapMs = 300;
constexpr int StreamMs = 2000;
constexpr int NoiseStreamMs = 3000;
// What a window may hold of the line, in its port and its reply assembly, beyond its reply.
constexpr qsizetype HeldSlack = 4096;

// Bytes after the last one before the line counts as quiet again.
constexpr int QuietMs = 200;
// A lost port is watched a while longer: a dead line polled in a loop, or a time-out left
// running after the loss, would show here.
constexpr int LostWatchMs = 1500;

QString faultLine(const QString &tag, const CommandForm &form)
{
    if (tag == NoReply)
        return QStringLiteral("noreply");
    if (tag == OneByteShort)
        return QStringLiteral("short 1");
    if (tag == CutInTheMiddle)
        return QStringLiteral("cut half");
    if (tag == NoiseBeforeStx)
        return QStringLiteral("garbage 5");
    if (tag == StxLfInData)
        return QStringLiteral("stx-lf-in-data");
    if (tag == OneBytePerChunk)
        return QStringLiteral("chunks 1* 0");
    if (tag == TwiceTheLength)
        return QStringLiteral("double");
    if (tag == Delay)
        return QStringLiteral("delay-before 1200");
    if (tag == OtherStation)
        return QStringLiteral("station 002");
    if (tag == OtherCommand)
        return form.reply == "WHO" ? QStringLiteral("command RCV") : QStringLiteral("command WHO");
    if (tag == HangUp)
        return QStringLiteral("hangup %1").arg(form.replyLength / 2);
    if (tag == EchoInPieces)
        return QStringLiteral("echo-chunks 3*");
    if (tag == EchoDamaged)
        return QStringLiteral("echo-damage");
    if (tag == Gaps900 || tag == Gaps1100) {
        const int piece = std::max(1, form.replyLength / 3);
        return QStringLiteral("chunks %1,%1 %2").arg(piece).arg(tag == Gaps900 ? 900 : 1100);
    }
    qFatal("no fault %s", qPrintable(tag));
}

QStringList faultLines(const QString &tag, const CommandForm &form)
{
    if (tag == CutThenNoise)
        return {QStringLiteral("cut %1").arg(form.replyLength - NoiseBytes),
                QStringLiteral("noise-after %1").arg(NoiseBytes)};
    if (tag == OtherRegister)
        return {QStringLiteral("register %1").arg(form.otherRegister)};
    if (tag == ForeignTraffic)
        return {QStringLiteral("noreply"),
                QStringLiteral("foreign %1 %2").arg(ForeignFrames).arg(ForeignGapMs)};
    if (tag == Streaming)
        return {QStringLiteral("stream %1").arg(StreamMs)};
    if (tag == EndlessNoise)
        return {QStringLiteral("noreply"), QStringLiteral("stream %1").arg(NoiseStreamMs)};
    return {faultLine(tag, form)};
}

Due dueFor(const QString &tag, const CommandForm &form)
{
    // A write's acknowledgement carries no data: LF and STX fall into its echo of the register,
    // and an acknowledgement that echoes another register answers no write.
    if (tag == StxLfInData)
        return form.isWrite() ? Due::Dropped : Due::AsSent;
    if (tag == OneBytePerChunk || tag == EchoInPieces)
        return Due::Shown;
    // Two replies back to back are one reply of twice the length: a reply read by its length
    // or up to its first LF is whole, one that must stop exactly at a total is not.
    if (tag == TwiceTheLength)
        return form.reception == Reception::Counted || form.reception == Reception::Texts
                   ? Due::Dropped
                   : Due::Shown;
    // The user-parameter reader discards what waits at its time-out, the reply's first piece
    // among it, so the rest never makes a whole reply.
    if (tag == Gaps1100)
        return form.command == QLatin1String("RUP") && !form.isWrite() ? Due::Dropped : Due::Late;
    if (tag == Delay)
        return Due::Late;
    // The reply stands alone before the stream begins; what follows answers nothing.
    if (tag == Gaps900 || tag == Streaming)
        return Due::Shown;
    if (tag == HangUp)
        return Due::Lost;
    return Due::Dropped;
}

// VQ742_FAULT_SHARD=K/N: this run takes every N-th row from the K-th (1-based) on, so that a
// family's rows run as N CTest entries side by side, each far within the function watchdog.
std::pair<int, int> shardOfRun()
{
    const QByteArray text = qgetenv("VQ742_FAULT_SHARD");
    const qsizetype slash = text.indexOf('/');
    if (text.isEmpty())
        return {0, 1};
    bool shardRead = false;
    bool shardsRead = false;
    const int shard = text.left(slash).toInt(&shardRead);
    const int shards = text.mid(slash + 1).toInt(&shardsRead);
    if (slash < 0 || !shardRead || !shardsRead || shards < 1 || shard < 1 || shard > shards)
        qFatal("VQ742_FAULT_SHARD=%s is not K/N with 1 <= K <= N", text.constData());
    return {shard - 1, shards};
}

int transferMs(qint64 bytes, int baud)
{
    return static_cast<int>(bytes * 10 * 1000 / baud) + 1;
}

QString describe(const MessageRecorder &messages, const QString &shown)
{
    return QStringLiteral("messages [%1], shown \"%2\"")
        .arg(messages.texts().join(QStringLiteral(" | ")), shown.left(200));
}

// When the last byte arrived on a port.
class LineWatch
{
public:
    explicit LineWatch(SerialLink &port)
    {
        m_last.start();
        const auto arrived = [this] {
            m_last.restart();
            m_sinceLast.restart();
            m_heard = true;
            ++m_arrivals;
        };
        QObject::connect(&port, &SerialLink::onComm, &m_guard, arrived);
        QObject::connect(&port, &SerialLink::partialArrival, &m_guard, arrived);
    }
    bool quietFor(int ms) const { return m_last.elapsed() >= ms; }
    // Whether any byte has arrived since the watch began.
    bool heard() const { return m_heard; }
    // How many times bytes have arrived.
    int arrivals() const { return m_arrivals; }
    // The process since the last byte was handled (or since the watch began).
    const IdleWatch &sinceLast() const { return m_sinceLast; }

private:
    QObject m_guard;
    QElapsedTimer m_last;
    IdleWatch m_sinceLast;
    bool m_heard = false;
    int m_arrivals = 0;
};

void click(QWidget &window, const QString &button)
{
    child<QAbstractButton>(window, button)->click();
}

int readValueColumn(const QAbstractItemModel &model)
{
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() ==
            QLatin1String("Read Value"))
            return c;
    }
    qFatal("no Read Value column");
}
} // namespace

QStringList faultTags()
{
    return {NoReply,         OneByteShort,   CutInTheMiddle, NoiseBeforeStx, StxLfInData,
            OneBytePerChunk, TwiceTheLength, Delay,          OtherStation,   OtherCommand,
            HangUp,          Gaps900,        Gaps1100,       CutThenNoise,   OtherRegister,
            ForeignTraffic,  Streaming,      EndlessNoise};
}

QStringList slowLineFaultTags()
{
    return {OneByteShort, Gaps900, Gaps1100, ForeignTraffic};
}

QStringList echoFaultTags()
{
    return {EchoInPieces, EchoDamaged, NoReply};
}

std::function<QString(QWidget &)> labelText(const QString &name)
{
    return [name](QWidget &w) {
        return child<QLabel>(w, name)->text();
    };
}

std::function<void(QWidget &)> markLabel(const QString &name)
{
    return [name](QWidget &w) {
        child<QLabel>(w, name)->setText(Marker);
    };
}

std::function<QString(QWidget &)> gridValue(int registerNumber)
{
    return [registerNumber](QWidget &w) {
        const QAbstractItemModel *model =
            child<QTableView>(w, QStringLiteral("MSFlexGrid1"))->model();
        return model->index(registerNumber - 1, readValueColumn(*model)).data().toString();
    };
}

std::function<void(QWidget &)> markGridValue(int registerNumber)
{
    return [registerNumber](QWidget &w) {
        QAbstractItemModel *model = child<QTableView>(w, QStringLiteral("MSFlexGrid1"))->model();
        const int column = readValueColumn(*model);
        if (auto *cells = qobject_cast<RegisterTableModel *>(model))
            cells->setTexts(column, registerNumber - 1, {Marker});
        else
            model->setData(model->index(registerNumber - 1, column), Marker);
    };
}

std::function<QString(const QString &)> wordAsSent(int dataBytes, int wordOffset)
{
    return [dataBytes, wordOffset](const QString &good) {
        const int mid = dataBytes / 2;
        const quint16 raw = static_cast<quint16>(good.toUInt());
        int high = raw >> 8;
        int low = raw & 0xFF;
        for (const auto &[offset, byte] : {std::pair{mid - 1, 10}, std::pair{mid, 2}}) {
            if (offset == wordOffset)
                high = byte;
            else if (offset == wordOffset + 1)
                low = byte;
        }
        return QString::number(high * 256 + low);
    };
}

void setBox(QWidget &window, const QString &name, const QString &text)
{
    QWidget *box = window.findChild<QWidget *>(name);
    if (auto *combo = qobject_cast<QComboBox *>(box))
        combo->setEditText(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(box))
        edit->setText(text);
    else
        qFatal("no box %s in %s", qPrintable(name), qPrintable(window.objectName()));
}

Bench::Bench(int port, const QStringList &simArguments, int paceBaud, int lineBaud)
    : m_paceBaud(paceBaud), m_lineBaud(lineBaud), m_simArguments(simArguments)
{
    // VQ742_FAULTS_ECHO=BAUD: every form through an adapter that echoes each request, the
    // line at BAUD, against the echo's faults.
    if (const int echoBaud = qEnvironmentVariableIntValue("VQ742_FAULTS_ECHO"); echoBaud > 0) {
        m_echo = true;
        m_simArguments << QStringLiteral("--echo");
        m_paceBaud = echoBaud;
        m_lineBaud = echoBaud;
    }
    m_settings.portNumber = port;
    m_settings.commSettings = QStringLiteral("%1,N,8,1").arg(m_lineBaud);
    m_settings.firmwareVersion = 2.2;
}

Bench::~Bench()
{
    m_sim.reset();
    ProgramFolder::setPath({});
}

bool Bench::start()
{
    if (!m_folder.isValid())
        return false;
    ProgramFolder::setPath(m_folder.path());
    m_sim =
        std::make_unique<SimulatorProcess>(m_folder.path(), m_settings.portNumber, m_simArguments);
    return m_sim->start();
}

void Bench::addRows(const QList<CommandForm> &forms) const
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("fault");
    const bool slowLine = m_lineBaud < 115200;
    QString line = slowLine ? QStringLiteral(" at %1 baud").arg(m_lineBaud) : QString();
    if (m_echo)
        line += QStringLiteral(" through an echo");
    const auto [shard, shards] = shardOfRun();
    int row = 0;
    for (int f = 0; f < forms.size(); ++f) {
        if (slowLine && !m_echo &&
            transferMs(forms[f].replyLength, m_paceBaud) <= ResponseTimer::IntervalMs)
            continue;
        const QStringList tags = m_echo     ? echoFaultTags()
                                 : slowLine ? slowLineFaultTags()
                                            : faultTags();
        for (const QString &tag : tags) {
            if (tag == OtherRegister && forms[f].otherRegister == 0)
                continue;
            if (row++ % shards != shard)
                continue;
            QTest::newRow(qPrintable(forms[f].name + line + QStringLiteral(" / ") + tag))
                << f << tag;
        }
    }
}

void Bench::run(const QList<CommandForm> &forms)
{
    QFETCH(int, form);
    QFETCH(QString, fault);
    runCase(forms[form], fault,
            static_cast<int>((faultTags() + echoFaultTags()).indexOf(fault)) + 1);
}

void Bench::runCase(const CommandForm &form, const QString &fault, int n)
{
    QVERIFY(m_sim && m_sim->isRunning());
    const PortHandover::WindowMaker make = commandWindowMaker(form.command, m_settings, nullptr);
    if (!make && !form.open)
        QFAIL(qPrintable(QStringLiteral("no %1 window in the program").arg(form.command)));
    MessageRecorder messages;
    const auto open = [&make, &form] {
        return form.open ? form.open() : std::unique_ptr<QWidget>(make());
    };
    std::unique_ptr<QWidget> window = open();
    const auto port = [&window] {
        return window->findChild<SerialLink *>(QStringLiteral("MSComm1"));
    };
    // A command window opens its port as it opens; the main window with its button.
    if (!form.open)
        QVERIFY2(port()->portOpen(), qPrintable(messages.texts().join(u'\n')));
    const auto timerActive = [&window] {
        return window->findChild<QTimer *>(QStringLiteral("tmrRecvErr"))->isActive();
    };

    const Due due = dueFor(fault, form);
    const int copies = fault == TwiceTheLength ? 2 : 1;
    int budget =
        ResponseTimer::IntervalMs + 2000 + 2 * transferMs(copies * form.replyLength, m_paceBaud);
    if (fault == OneBytePerChunk)
        budget += form.replyLength / 5; // a write and a pause per byte
    if (fault == Delay)
        budget += 1200;
    if (fault == Gaps900 || fault == Gaps1100)
        budget += 2 * 1100;
    if (fault == ForeignTraffic)
        budget += ForeignFrames * ForeignGapMs;
    if (fault == Streaming)
        budget += StreamMs + 500;
    if (fault == EndlessNoise)
        budget += NoiseStreamMs + 500;
    // Each exchange's echo, in pieces of three bytes 20 ms apart at the most.
    if (m_echo)
        budget += 1000;

    // A good exchange of the same window, that shows `expected`.
    const auto goodExchange = [&](const QString &expected, QString *shownValue) {
        form.fill(*window, n);
        form.mark(*window);
        LineWatch line(*port());
        click(*window, form.isWrite() ? QStringLiteral("cmdRead") : form.button);
        const bool settled = QTest::qWaitFor(
            [&] {
                const QString now = form.shown(*window);
                return !timerActive() && line.quietFor(QuietMs) && !now.isEmpty() &&
                       now != Marker && (expected.isNull() || now == expected);
            },
            budget);
        *shownValue = form.shown(*window);
        return settled;
    };

    // What the simulator holds: as a good read shows it, or as this case writes it.
    QString truth;
    if (form.isWrite()) {
        truth = form.written(n);
    } else {
        const bool shown = goodExchange(QString(), &truth);
        QVERIFY2(shown, qPrintable(describe(messages, truth)));
        QVERIFY2(messages.texts().isEmpty(), qPrintable(describe(messages, truth)));
    }

    // The spoiled exchange.
    QStringList lines;
    for (const QString &line : faultLines(fault, form))
        lines << QStringLiteral("once %1 %2").arg(QLatin1String(form.reply), line);
    QVERIFY(m_sim->setFaults(lines));
    form.fill(*window, n);
    form.mark(*window);
    const QString expected = due == Due::AsSent && !form.isWrite() ? form.asSent(truth) : truth;
    QString shown;
    {
        LineWatch line(*port());
        QElapsedTimer wall;
        wall.start();
        // The most the window held of the line at any one time: a device that never stops
        // sending must not make it hold more than its own reply.
        const Exchange *exchange = window->findChild<Exchange *>();
        QVERIFY(exchange);
        qsizetype held = 0;
        const qsizetype heldBound = copies * form.replyLength + HeldSlack;
        // Arrivals when the first message showed; -1 before.
        int arrivalsAtMessage = -1;
        click(*window, form.button);
        const bool settled = QTest::qWaitFor(
            [&] {
                if (port()->portOpen())
                    held = std::max(held,
                                    port()->inBufferCount() + exchange->assembler().frame().size());
                if (arrivalsAtMessage < 0 && messages.count() >= 1)
                    arrivalsAtMessage = line.arrivals();
                if (due == Due::Lost)
                    return messages.count() >= 1 && !port()->portOpen() &&
                           wall.elapsed() >= LostWatchMs;
                // The last piece is still to come after the line's first quiet spell.
                if (fault == Gaps1100 &&
                    wall.elapsed() < 2 * 1100 + transferMs(form.replyLength, m_paceBaud) + QuietMs)
                    return false;
                // The other station pauses between its frames longer than the line's quiet.
                if (fault == ForeignTraffic &&
                    wall.elapsed() < (ForeignFrames - 1) * ForeignGapMs + QuietMs)
                    return false;
                if (timerActive() || !line.quietFor(QuietMs))
                    return false;
                const bool valueDue = form.isWrite() || form.shown(*window) == expected;
                switch (due) {
                case Due::Dropped:
                    return messages.count() >= 1;
                case Due::Shown:
                case Due::AsSent:
                    return valueDue;
                case Due::Late:
                    // The late reply has come and gone, a write's acknowledgement too.
                    return messages.count() >= 1 && line.heard() && valueDue;
                case Due::Lost:
                    break;
                }
                return false;
            },
            budget);
        const bool idle = line.sinceLast().stayedIdle();
        const QString idleFigures = line.sinceLast().figures();
        shown = form.shown(*window);
        QVERIFY2(settled, qPrintable(QStringLiteral("still waiting after %1 ms: ").arg(budget) +
                                     describe(messages, shown)));
        // Once the last byte is in, the wait (for the time-out, the quiet line, or after a
        // lost port) is spent idle, not polling the line.
        QVERIFY2(idle, qPrintable(idleFigures + QStringLiteral(" since the last byte")));
        QVERIFY2(
            held <= heldBound,
            qPrintable(
                QStringLiteral("held %1 bytes of the line, bound %2").arg(held).arg(heldBound)));
        // The time-out ran out while the other station still talked.
        if (fault == ForeignTraffic)
            QVERIFY2(arrivalsAtMessage >= 0 && line.arrivals() > arrivalsAtMessage,
                     qPrintable(QStringLiteral("no traffic after the message, %1 arrivals")
                                    .arg(line.arrivals())));
    }

    // Exactly the message due.
    switch (due) {
    case Due::Dropped:
    case Due::Late:
        QCOMPARE(messages.texts(), QStringList{Messages::communicationErrorText()});
        break;
    case Due::Shown:
    case Due::AsSent:
        QCOMPARE(messages.texts(), QStringList{});
        break;
    case Due::Lost:
        QCOMPARE(messages.count(), 1);
        QVERIFY2(messages.texts()[0].startsWith(
                     QStringLiteral("COM%1 was lost").arg(m_settings.portNumber)),
                 qPrintable(messages.texts()[0]));
        break;
    }

    // No wrong value: nothing new, the value as the controller holds it, or as it was sent.
    if (form.isWrite() || due == Due::Dropped || due == Due::Lost) {
        const bool nothingWrong =
            shown.isEmpty() || shown == Marker || (!form.isWrite() && shown == truth);
        QVERIFY2(nothingWrong, qPrintable(QStringLiteral("truth \"%1\", ").arg(truth) +
                                          describe(messages, shown)));
    } else {
        QCOMPARE(shown, expected);
    }
    QVERIFY(m_sim->isRunning());

    // The next good exchange of the same window reads the right value; a lost port is given
    // back by closing the window, and the window opened again takes the line afresh.
    if (due == Due::Lost) {
        window.reset();
        window = open();
        if (!form.open)
            QVERIFY2(port()->portOpen(), qPrintable(messages.texts().join(u'\n')));
    }
    messages.clear();
    QString after;
    const bool readBack = goodExchange(truth, &after);
    QVERIFY2(readBack,
             qPrintable(QStringLiteral("truth \"%1\", ").arg(truth) + describe(messages, after)));
    QCOMPARE(after, truth);
    QVERIFY2(messages.texts().isEmpty(), qPrintable(describe(messages, after)));
}

} // namespace FaultMatrix
