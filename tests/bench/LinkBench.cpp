/*
 * Measures what the program adds to an exchange by driving its real windows against a simulator
 * process and subtracting the simulator's logged turnaround from the time of each round trip. A
 * list of cases says how to open a window, send its request and recognise a taken reply; the main
 * run opens each case afresh in every round and pairs its trips with the log lines by position.
 * The log must therefore be skipped to its end after opening and before the first timed request. A
 * second part captures the display at line speed and compares the whole time with the simulator's
 * send time. Both parts rely on the program folder pointing at the right directory when a port is
 * opened or a capture is written.
 */
#include "LinkBench.h"

#include "BenchTable.h"
#include "MessageRecorder.h"
#include "NameLists.h"
#include "SimulatorProcess.h"
#include "app/frmWHO.h"
#include "link/Exchange.h"
#include "link/ProgramFolder.h"
#include "link/QtSerialLink.h"
#include "monitor/CaptureFile.h"
#include "monitor/frmRCS.h"
#include "monitor/frmRCV.h"
#include "programdata/frmRPD.h"
#include "programdata/frmRSD.h"
#include "programdata/frmWPD.h"
#include "programdata/frmWSD.h"
#include "runparams/frmRRP.h"
#include "runparams/frmWRP.h"
#include "textdata/TextDataFrames.h"
#include "textdata/TextField.h"
#include "textdata/TextRegisters.h"
#include "textdata/frmRTD.h"
#include "textdata/frmWTD.h"
#include "userparams/UserParamCatalog.h"
#include "userparams/UserParamFrames.h"
#include "userparams/frmRUP.h"
#include "userparams/frmWUP.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {
const QString Section =
    QStringLiteral("2. Round trip over a pseudo-terminal, simulator --pace off");
const QString PacedSection = QStringLiteral("2. Display capture paced at 115200 baud");
// Has to agree with the --firmware argument given to the simulator in runLinkBench, as the
// register counts of the cases and the windows' settings follow from it.
constexpr double Firmware = 2.09;
constexpr int Station = 1;

// An open conversation with the simulator: a window on its own port.
struct Session
{
    // Owns the window that the two functions below refer to, so they must not be called once the
    // session is gone.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QtSerialLink> link;
    std::unique_ptr<Exchange> ownExchange;
    // Not owned: it points to the Exchange found among the window's children and goes with the
    // window.
    Exchange *exchange = nullptr;
    // Sends one request; false when nothing went out.
    std::function<bool()> send;
    // Whether the reply was taken as the window takes it.
    std::function<bool()> replied;
};

// A recipe rather than an open window: calling open creates a new window with its own session, so
// that a case can be repeated in several rounds.
struct LinkCase
{
    QString name;
    QString command; // the letters the simulator reports its turnaround under
    std::function<std::unique_ptr<Session>()> open;
};

// Tries a line edit first, then a combo box, since the windows use both for their inputs. A name
// that matches neither is passed over without a sign.
void setBox(QWidget &w, const QString &name, const QString &text)
{
    if (auto *edit = w.findChild<QLineEdit *>(name))
        edit->setText(text);
    else if (auto *combo = w.findChild<QComboBox *>(name))
        combo->setEditText(text);
}

// A missing label reads as empty text, so a check for a filled label fails on it instead of
// crashing.
QString labelText(QWidget &w, const QString &name)
{
    const auto *label = w.findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

// Waits for the exchange under way to end: its time-out is stopped once the reply is in.
bool waitReply(Exchange &exchange, int timeoutMs = 3000)
{
    // Sleeps in the event loop as the program does; the ticks only bound the wait.
    QTimer tick;
    // Without a ticking timer, processEvents could sleep past the deadline when no other event
    // comes. With it, an expired deadline is noticed within about 100 ms.
    tick.start(100);
    const QDeadlineTimer deadline(timeoutMs);
    while (exchange.responseTimer().isActive() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // True says only that the response timer is no longer running. The caller still has to check
    // that the reply was taken, and must have sent before waiting, or this returns at once.
    return !exchange.responseTimer().isActive();
}

// Settings that differ between sessions only in the port.
LinkSettings settings(int port)
{
    LinkSettings s;
    s.portNumber = port;
    s.commSettings = QStringLiteral("115200,N,8,1");
    s.firmwareVersion = Firmware;
    return s;
}

// Builds the opener for a window whose button sends the request. The button and boxes are looked
// up by object name, and the caller supplies the test for a taken reply.
template <typename Window>
std::function<std::unique_ptr<Session>()>
windowSession(int port, QList<std::pair<QString, QString>> boxes, QString button,
              std::function<bool(QWidget &)> replied)
{
    // Captures by value, because the opener is called long after the arguments of this function
    // are gone.
    return [=] {
        auto s = std::make_unique<Session>();
        s->window = std::make_unique<Window>(settings(port));
        s->window->show();
        // The reference stays valid when the session is handed on, since moving the unique_ptr
        // does not move the window itself.
        QWidget &w = *s->window;
        s->exchange = w.findChild<Exchange *>();
        // Fills the boxes again before each click, so this small cost is part of the timed trip. A
        // missing button is reported as nothing sent.
        s->send = [&w, boxes, button] {
            for (const auto &[name, text] : boxes)
                setBox(w, name, text);
            auto *b = w.findChild<QPushButton *>(button);
            if (!b)
                return false;
            b->click();
            return true;
        };
        s->replied = [&w, replied] {
            return replied(w);
        };
        return s;
    };
}

// A writing window writes back what it has just read, so every value is in range.
template <typename Window>
std::function<std::unique_ptr<Session>()> writerSession(int port,
                                                        QList<std::pair<QString, QString>> boxes,
                                                        QString realValue, QString writeBox)
{
    return [=] {
        auto s = std::make_unique<Session>();
        s->window = std::make_unique<Window>(settings(port));
        s->window->show();
        QWidget &w = *s->window;
        s->exchange = w.findChild<Exchange *>();
        for (const auto &[name, text] : boxes)
            setBox(w, name, text);
        // The read must have finished before its value is copied, as the label is filled by the
        // reply. This exchange happens while opening and so is not timed.
        if (auto *read = w.findChild<QPushButton *>(QStringLiteral("cmdRead"))) {
            read->click();
            waitReply(*s->exchange);
        }
        // Done once per session; the requests that follow write this same value again.
        setBox(w, writeBox, labelText(w, realValue));
        s->send = [&w] {
            w.findChild<QPushButton *>(QStringLiteral("cmdWrite"))->click();
            return true;
        };
        // A write leaves no value in the window to look at, so its success is judged by the wait,
        // the recorded messages and the simulator's log.
        s->replied = [] {
            return true;
        };
        return s;
    };
}

// Opening is deferred, so building the list touches no port. The cases share one port and can
// therefore be open only one at a time.
std::vector<LinkCase> linkCases(int port)
{
    using Boxes = QList<std::pair<QString, QString>>;
    std::vector<LinkCase> cases;
    // Keeps just the pointer to the name, which is sound for the string literals passed here as
    // they live as long as the program.
    const auto labelFilled = [](const char *name) {
        return [name](QWidget &w) {
            return !labelText(w, QString::fromLatin1(name)).isEmpty();
        };
    };
    cases.push_back(
        {"WHO", "WHO", windowSession<frmWHO>(port, {}, "cmdRead", labelFilled("lblReadValue"))});
    cases.push_back(
        {"RCV", "RCV", windowSession<frmRCV>(port, {}, "cmdRead", labelFilled("lblReadValue_0"))});
    cases.push_back({"RRP one register", "RRP",
                     windowSession<frmRRP>(port, Boxes{{"cmbRegNo", "10"}}, "cmdRead",
                                           labelFilled("lblReadValue"))});
    // Looks at the label of the thirteenth register, the last one, so a reply shown only in part
    // does not count.
    cases.push_back(
        {"RRP all 13 registers", "RRP",
         windowSession<frmRRP>(port, {}, "cmdAllRead", labelFilled("lblAllReadValue13"))});
    cases.push_back(
        {"WRP one register", "WRP",
         writerSession<frmWRP>(port, Boxes{{"cmbRegNo", "12"}}, "lblRealValue", "txtWriteValue")});

    const int upCount = userParamCount(Firmware);
    // Tests the last row in the given column, which stands for the whole grid. A missing grid or a
    // model without rows gives false.
    const auto gridFilled = [](int column) {
        return [column](QWidget &w) {
            const auto *grid = w.findChild<QTableView *>(QStringLiteral("MSFlexGrid1"));
            const QAbstractItemModel *m = grid ? grid->model() : nullptr;
            return m && !m->index(m->rowCount() - 1, column).data().toString().isEmpty();
        };
    };
    cases.push_back({"RUP one register", "RUP",
                     windowSession<frmRUP>(port, Boxes{{"txtRegNo", "7"}}, "cmdRead",
                                           labelFilled("lblReadValue"))});
    cases.push_back({QStringLiteral("RUP all %1 registers").arg(upCount), "RUP",
                     windowSession<frmRUP>(port, {}, "cmdAllRead", gridFilled(2))});
    cases.push_back(
        {"WUP one register", "WUP",
         writerSession<frmWUP>(port, Boxes{{"txtRegNo", "7"}}, "lblRealValue", "txtWriteValue")});

    cases.push_back({"RPD one register", "RPD",
                     windowSession<frmRPD>(port, Boxes{{"Text3", "1"}, {"Text2", "5"}}, "cmdRead",
                                           labelFilled("Label6"))});
    // Accepts whatever the window shows; a failed exchange has to come to light through the wait,
    // a message or the count of log lines.
    cases.push_back({"RPD all 81 registers", "RPD",
                     windowSession<frmRPD>(port, Boxes{{"Text3", "1"}}, "cmdAllRead",
                                           [](QWidget &) { return true; })});
    cases.push_back(
        {"WPD one register", "WPD",
         writerSession<frmWPD>(port, Boxes{{"Text3", "1"}, {"Text2", "5"}}, "Label7", "Text4")});
    // Shared by the read and the write case, so that both address the same register.
    const Boxes segment{{"Text3", "1"}, {"Text4", "1"}, {"Text2", "3"}};
    cases.push_back({"RSD one register", "RSD",
                     windowSession<frmRSD>(port, segment, "cmdRead", labelFilled("Label6"))});
    cases.push_back({"RSD all 29 registers", "RSD",
                     windowSession<frmRSD>(port, Boxes{{"Text3", "1"}, {"Text4", "1"}},
                                           "cmdAllRead", [](QWidget &) { return true; })});
    cases.push_back(
        {"WSD one register", "WSD", writerSession<frmWSD>(port, segment, "Label7", "Text5")});

    const int texts = textRegisterCount(Firmware);
    cases.push_back({"RTD one text", "RTD",
                     windowSession<frmRTD>(port, Boxes{{"txtRegNo", "12"}}, "cmdRead",
                                           labelFilled("lblReadValue"))});
    // The byte count in the name is calculated from the number of texts, so it follows the
    // firmware.
    cases.push_back({QStringLiteral("RTD all %1 texts (%2 bytes)")
                         .arg(texts)
                         .arg(RtdCommand.replyLength(texts * TextField::Size)),
                     "RTD", windowSession<frmRTD>(port, {}, "cmdAllRead", gridFilled(1))});
    cases.push_back(
        {"WTD one text", "WTD",
         writerSession<frmWTD>(port, Boxes{{"txtRegNo", "12"}}, "lblReadValue", "txtWriteValue")});
    cases.push_back({"RCS display capture (76814 bytes)", "RCS",
                     windowSession<frmRCS>(port, {}, "cmdRead", [](QWidget &w) {
                         // A picture in the label means that the capture was assembled to its end.
                         const auto *l = w.findChild<QLabel *>(QStringLiteral("Picture1"));
                         return l && !l->pixmap().isNull();
                     })});
    return cases;
}

// Reads the simulator's "turnaround CMD N us" lines added since the last call.
class TurnaroundLog
{
public:
    explicit TurnaroundLog(QString path) : m_path(std::move(path)) {}

    // Waits until `count` new lines for `command` are there; their times in seconds.
    std::vector<double> take(const QString &command, qsizetype count)
    {
        // Takes the command and the microseconds: "turnaround RCS 1500 us" yields RCS and 0.0015
        // s.
        static const QRegularExpression line(QStringLiteral("turnaround (\\w{3}) (\\d+) us"));
        std::vector<double> times;
        // The reply can reach the program before the simulator's line reaches the file, so the
        // lines are waited for. After 3 s, or if the file cannot be opened, fewer than asked for
        // are returned and the caller has to compare the count.
        const QDeadlineTimer deadline(3000);
        while (qsizetype(times.size()) < count && !deadline.hasExpired()) {
            QFile file(m_path);
            if (!file.open(QIODevice::ReadOnly))
                return times;
            // The file is opened anew in each pass, so reading resumes from the stored offset.
            file.seek(m_offset);
            while (qsizetype(times.size()) < count && !file.atEnd()) {
                const QByteArray bytes = file.readLine();
                // The offset has not moved yet, so the next pass reads this line again from its
                // start.
                if (!bytes.endsWith('\n'))
                    break; // the rest of the line is still being written
                // Moves past lines of other commands too. They are used up without being counted,
                // such as a late line for the read with which a writing session opens.
                m_offset = file.pos();
                const QString text = QString::fromLatin1(bytes);
                const auto m = line.match(text);
                if (m.hasMatch() && m.captured(1) == command)
                    times.push_back(m.captured(2).toDouble() * 1e-6);
            }
            // Gives the simulator time to write instead of reopening the file in a tight loop.
            if (qsizetype(times.size()) < count)
                QThread::msleep(5);
        }
        return times;
    }
    // Skips every line written so far.
    void skip()
    {
        // A new QFileInfo asks for the present size. Called after a session opens, this keeps the
        // lines of earlier rows and of the opening read out of the next take.
        QFileInfo info(m_path);
        m_offset = info.size();
    }

private:
    QString m_path;
    qint64 m_offset = 0;
};

// Runs whole captures at line speed and adds two rows: how closely the total follows the
// simulator's sending, and how busy the processor was. The first capture that goes wrong ends the
// section with a failed row.
void runPacedCapture(BenchTable &table, const QString &folder, int captures)
{
    constexpr int Port = 2;
    const QString logPath = folder + QStringLiteral("/paced.log");
    SimulatorProcess sim(
        folder, Port,
        {QStringLiteral("--pace"), QStringLiteral("115200"), QStringLiteral("--timing")});
    sim.setErrorFile(logPath);
    if (!sim.start()) {
        table.fail(PacedSection, QStringLiteral("capture"), QStringLiteral("no simulator"));
        return;
    }
    TurnaroundLog log(logPath);
    MessageRecorder messages;
    frmRCS window(settings(Port));
    window.show();
    QApplication::processEvents();
    auto *exchange = window.findChild<Exchange *>();
    std::vector<double> ratios;
    std::vector<double> walls;
    std::vector<double> sends;
    std::vector<double> cpuShares;
    for (int i = 0; i < captures; ++i) {
        // Makes the later test for the file prove this capture and not the one before.
        QFile::remove(captureFilePath());
        QElapsedTimer clock;
        const double cpuStart = cpuSeconds();
        clock.start();
        window.findChild<QPushButton *>(QStringLiteral("cmdRead"))->click();
        // At 10 bits a byte, 76814 bytes take about 6.67 s at 115200 baud, more than the usual 3 s
        // of waiting.
        const bool done = waitReply(*exchange, 30000);
        const double wall = double(clock.nsecsElapsed()) * 1e-9;
        const double cpu = cpuSeconds() - cpuStart;
        // Read after both clocks were taken, so waiting for the log line adds nothing to the
        // figures.
        const std::vector<double> send = log.take(QStringLiteral("RCS"), 1);
        if (!done || send.empty() || !QFileInfo::exists(captureFilePath()) ||
            !messages.texts().isEmpty()) {
            table.fail(PacedSection, QStringLiteral("capture"),
                       QStringLiteral("did not complete ") + messages.texts().join(' '));
            return;
        }
        // With 6.700 s of sending and 6.705 s in total the ratio is 1.0007 and meets the target;
        // 6.710 s gives 1.0015 and misses it.
        ratios.push_back(wall / send.front());
        walls.push_back(wall);
        sends.push_back(send.front());
        // Processor time counts every thread, so the share can exceed 1 when several are busy at
        // once.
        cpuShares.push_back(cpu / wall);
    }
    const auto seconds = [](double s) {
        return QString::number(s, 'f', 3) + QStringLiteral(" s");
    };
    const auto percent = [](double share) {
        return QString::number(100 * share, 'f', 2) + QStringLiteral(" %");
    };
    // The median of the ratios of single captures, not the ratio of the two medians, so each total
    // is compared with its own send time.
    const double ratio = BenchStats::median(ratios);
    table.add(PacedSection, QStringLiteral("request to file complete / simulator send time"),
              spread(ratios, [](double v) { return plain(v, 4); }),
              QStringLiteral("%1 / %2, %3 captures")
                  .arg(spread(walls, seconds), spread(sends, seconds))
                  .arg(captures),
              QStringLiteral("median <= 1.001"), ratio <= 1.001);
    // The program's own bound: receiving at line speed should leave the processor idle.
    const double share = BenchStats::median(cpuShares);
    table.add(PacedSection, QStringLiteral("program CPU time during the capture"),
              spread(cpuShares, percent), QStringLiteral("of the capture's time"),
              QStringLiteral("median <= 10 %"), share <= 0.1);
}
} // namespace

void runLinkBench(BenchTable &table, int exchanges)
{
    // The program's folder, with the port's link, the simulator's log and the capture file, is
    // where a sync to disk costs nothing: the rows measure the program, not this machine's
    // disk. The capture is measured once more with its file on the disk, and shown.
    QTemporaryDir disk;
    // Declared after the disk folder because it may lie inside it; destruction in reverse order
    // then removes the inner folder first.
    QTemporaryDir folder(scratchFolder(disk) + QStringLiteral("/bench_vq742-XXXXXX"));
    ProgramFolder::setPath(folder.path());
    copyNameLists(folder.path());
    // A case-sensitive part of a row's name; unset, it leaves nothing out. It is also matched
    // against the title of the paced section, so "capture" selects both kinds of capture, while
    // "RCS" selects just the unpaced rows.
    const QString only = qEnvironmentVariable("BENCH_ONLY");
    constexpr int Port = 1;
    const QString logPath = folder.path() + QStringLiteral("/sim.log");
    {
        // Lives in a block of its own, so that this simulator is gone before the paced one starts.
        SimulatorProcess sim(folder.path(), Port,
                             {QStringLiteral("--pace"), QStringLiteral("off"),
                              QStringLiteral("--timing"), QStringLiteral("--firmware"),
                              QStringLiteral("2.09")});
        sim.setErrorFile(logPath);
        if (!sim.start()) {
            table.fail(Section, QStringLiteral("simulator"), QStringLiteral("did not start"));
            ProgramFolder::setPath({});
            return;
        }
        TurnaroundLog log(logPath);
        MessageRecorder messages;
        // The exchanges of every command in rounds, the commands in turn within each, so
        // that a busy moment of the machine falls on several rows a little, not on one.
        const int rounds = exchanges >= 20 ? 5 : 1;
        struct Figures
        {
            LinkCase c;
            bool fileOnDisk = false;
            std::vector<double> trips;
            std::vector<double> sim;
            std::vector<double> overhead;
            // Once set, the row is skipped in the remaining rounds and reported as failed,
            // whatever it measured before.
            QString error;
        };
        std::vector<Figures> rows;
        for (const LinkCase &c : linkCases(Port)) {
            if (!c.name.contains(only))
                continue;
            rows.push_back({c, false, {}, {}, {}, {}});
            if (c.command == QLatin1String("RCS")) {
                // The capture appears twice, in memory and on disk, so the difference shows what
                // the disk costs.
                LinkCase onDisk = c;
                onDisk.name += QStringLiteral(", file on disk");
                rows.push_back({onDisk, true, {}, {}, {}, {}});
            }
        }
        for (int round = 0; round < rounds; ++round) {
            for (Figures &row : rows) {
                if (!row.error.isEmpty())
                    continue;
                // Destroyed at the end of this pass, which frees the port for the next row.
                std::unique_ptr<Session> session = row.c.open();
                // The port is open; the capture file goes where the program's folder is.
                if (row.fileOnDisk)
                    ProgramFolder::setPath(disk.path());
                // Handles the events left from showing the window before the first clock starts.
                QApplication::processEvents();
                log.skip();
                std::vector<double> trips;
                QString &error = row.error;
                // Whole-number division: 23 exchanges in 5 rounds make 4 a round, 20 in total.
                for (int i = 0; i < exchanges / rounds && error.isEmpty(); ++i) {
                    QElapsedTimer clock;
                    clock.start();
                    if (!session->send())
                        error = QStringLiteral("nothing sent");
                    else if (!waitReply(*session->exchange))
                        error = QStringLiteral("no reply");
                    else if (!session->replied())
                        error = QStringLiteral("reply not taken");
                    else if (!messages.texts().isEmpty())
                        error = QStringLiteral("message: ") + messages.texts().join(' ');
                    trips.push_back(double(clock.nsecsElapsed()) * 1e-9);
                }
                // Must be back before the next session opens, as the link for its port lies in
                // this folder.
                ProgramFolder::setPath(folder.path());
                const std::vector<double> sim = log.take(row.c.command, qsizetype(trips.size()));
                // Trips and log times are paired by index, so a missing line would set a trip
                // against the wrong turnaround.
                if (error.isEmpty() && sim.size() != trips.size())
                    error = QStringLiteral("the simulator reported %1 of %2 replies")
                                .arg(sim.size())
                                .arg(trips.size());
                if (!error.isEmpty()) {
                    // Otherwise this row's messages would fail the rows after it. The trips of
                    // this round are dropped.
                    messages.clear();
                    continue;
                }
                for (std::size_t i = 0; i < trips.size(); ++i) {
                    row.trips.push_back(trips[i]);
                    row.sim.push_back(sim[i]);
                    // A trip of 3.4 ms with a logged turnaround of 2.1 ms leaves 1.3 ms for the
                    // program and the pseudo-terminal.
                    row.overhead.push_back(trips[i] - sim[i]);
                }
            }
        }
        for (const Figures &row : rows) {
            if (!row.error.isEmpty()) {
                table.fail(Section, row.c.name, row.error);
                continue;
            }
            // Taken over the differences of single trips, so it need not equal the difference of
            // the two medians in the reference text.
            const double median = BenchStats::median(row.overhead);
            const QString figure = QStringLiteral("overhead %1").arg(spread(row.overhead, ms));
            const QString reference =
                QStringLiteral("trip %1 - sim %2 (medians), %3 runs")
                    .arg(ms(BenchStats::median(row.trips)), ms(BenchStats::median(row.sim)))
                    .arg(row.trips.size());
            // What this machine's disk adds to the program's overhead: its flush of the file.
            if (row.fileOnDisk)
                table.inform(Section, row.c.name, figure, reference);
            else
                table.add(Section, row.c.name, figure, reference, QStringLiteral("median <= 2 ms"),
                          median <= 2e-3);
        }
    }
    if (PacedSection.contains(only)) {
        // At line speed, as a user captures: the file on the disk.
        ProgramFolder::setPath(disk.path());
        runPacedCapture(table, disk.path(), exchanges >= 100 ? 3 : 1);
    }
    // Both temporary folders are deleted on return, so the program folder is reset while they
    // still exist.
    ProgramFolder::setPath({});
}
