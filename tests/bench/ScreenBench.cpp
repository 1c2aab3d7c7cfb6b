/*
 * Measures, inside this process, the time from the last piece of a reply to the repaint that shows
 * it. A table of cases names the window, its inputs, its button and the reply to play back;
 * runScreenBench turns them into live windows on fake serial links, with the reply chunks prepared
 * beforehand. runOnce presses the button, delivers the chunks, waits for the exchange to settle
 * and the paint to follow, then checks the window and stores wall and processor times. The stored
 * times become table rows at the end, with the processor time held to the target.
 */
#include "ScreenBench.h"

#include "BenchTable.h"
#include "CaptureFrames.h"
#include "EventCounter.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "NameLists.h"
#include "app/frmWHO.h"
#include "link/Exchange.h"
#include "link/ProgramFolder.h"
#include "monitor/CurrentValues.h"
#include "monitor/frmRCS.h"
#include "monitor/frmRCV.h"
#include "programdata/frmRPD.h"
#include "programdata/frmRSD.h"
#include "programdata/frmWPD.h"
#include "programdata/frmWSD.h"
#include "runparams/frmRRP.h"
#include "runparams/frmWRP.h"
#include "textdata/TextRegisters.h"

#include "textdata/frmRTD.h"
#include "textdata/frmWTD.h"
#include "userparams/frmRUP.h"
#include "userparams/frmWUP.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace {
const QString Section =
    QStringLiteral("1. Reply to screen, in process (last chunk to painted, processor time)");

using Maker = std::function<CommandWindow *(const LinkSettings &)>;

// Hides the window's class behind one function type, so that cases for different windows fit in
// one list. The caller owns the window returned; runScreenBench puts it into a unique_ptr.
template <typename Window> Maker maker()
{
    return [](const LinkSettings &settings) -> CommandWindow * {
        return new Window(settings);
    };
}

// One row: the window, what the operator types and presses, the reply and how it arrives, and
// where it shows. `variant` alternates between runs so that every reply changes the screen.
struct ScreenCase
{
    // Also the key for selection: BENCH_ONLY is matched against it, and the per-byte ratios look
    // for "LF-dense" in it.
    QString name;
    // Goes into the window's LinkSettings. It has to suit the reply, as the number of registers or
    // texts depends on the firmware.
    double firmware = 2.20;
    Maker make;
    // Object names of the input widgets with the text to enter, set again before each press.
    QList<std::pair<QString, QString>> boxes; // box or editable selector, text
    QString button;
    // Called with 0 and 1 before any timing starts; the two results are then reused for all runs.
    std::function<QByteArray(int variant)> reply;
    qsizetype chunkSize = 0; // 0: the whole reply at once
    // The widget whose paint shows the reply; a grid's viewport is watched for a grid.
    QString painted;
    // What that widget must show after run `variant`.
    std::function<bool(QWidget &window, int variant)> shows;
    // Whole-reply cost per byte is reported for this row (the all-text read).
    bool perByte = false;
};

// High byte first: 4321 is 0x10E1 and goes out as 10 E1.
QByteArray words(const QList<quint16> &values)
{
    QByteArray out;
    for (quint16 w : values) {
        out.append(char(w >> 8));
        out.append(char(w & 0xFF));
    }
    return out;
}

// Register r holds 1000 + 10 * r + variant, so register 16 is 1160 or 1161. The step of 10 keeps
// the two variants of a register apart from its neighbours' values.
QList<quint16> countingWords(int count, int variant)
{
    QList<quint16> out;
    for (int r = 1; r <= count; ++r)
        out << quint16(1000 + 10 * r + variant);
    return out;
}

// Builds a good reply from station 001: STX, station, command, ",OK,", the echoed numbers, the
// data, then ETX, CR and LF. The echoes bring their own trailing comma. With a three-letter
// command the frame adds 14 bytes to echoes and data.
QByteArray reply(const char *command, const QByteArray &echoes, const QByteArray &data)
{
    // The literal is split because a hex escape takes in all hex digits that follow it; joined,
    // the zeros and the 1 of the station would become part of the escape.
    return QByteArray("\x02"
                      "001") +
           command + ",OK," + echoes + data + "\x03\r\n";
}

// The text of the last of `count` words. It must use the same formula as countingWords; seeing the
// last one shows that the reply was taken to its end.
QString wordText(int count, int variant)
{
    return QString::number(1000 + 10 * count + variant);
}

// False as well when the window has no label of that name, so a renamed widget fails the row
// instead of passing unseen.
bool labelShows(QWidget &w, const QString &name, const QString &text)
{
    const auto *label = w.findChild<QLabel *>(name);
    return label && label->text() == text;
}

// Some cell of the grid's row `row` (from 0) holds `text`.
bool gridShows(QWidget &w, int row, const QString &text)
{
    const auto *view = w.findChild<QTableView *>(QStringLiteral("MSFlexGrid1"));
    if (!view || !view->model())
        return false;
    // The columns are searched in turn because the value's column is not fixed here. A row the
    // model does not have yields invalid indexes with empty data, and so false.
    const QAbstractItemModel *m = view->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (m->index(row, c).data().toString() == text)
            return true;
    }
    return false;
}

// 29 bytes: "TEXT nnn v", zero-padded; or, LF-dense, a letter and an LF in turn.
QByteArray textField(int r, int variant, bool lfDense)
{
    QByteArray t;
    // Even positions get a letter and odd ones an LF: 15 letters and 14 LFs. The letter moves on
    // with register and variant.
    if (lfDense) {
        for (int i = 0; i < 29; ++i)
            t.append(i % 2 ? '\n' : char('A' + (r + variant + i) % 26));
        return t;
    }
    // Register 12, variant 0 gives "TEXT 012 0", 10 characters, filled up with 19 NULs to the
    // fixed width of 29.
    t = QStringLiteral("TEXT %1 %2").arg(r, 3, 10, QLatin1Char('0')).arg(variant).toLatin1();
    return t + QByteArray(29 - t.size(), '\0');
}

[[maybe_unused]] QByteArray allTexts(int count, int variant, bool lfDense)
{
    QByteArray data;
    for (int r = 1; r <= count; ++r)
        data += textField(r, variant, lfDense);
    return reply("RTD", "0000,", data);
}

// The initialisers follow the order of ScreenCase's fields. A row with an empty `painted` has the
// whole window watched, and one with nullptr for `shows` is checked for a paint but not for its
// content.
std::vector<ScreenCase> screenCases()
{
    std::vector<ScreenCase> cases;
    // Makes the reply for a read of one register: 4321 for variant 0 and 4322 for variant 1.
    // oneWordShown expects the same two numbers, so both must change together.
    const auto oneWord = [](const char *command, const QByteArray &echoes) {
        return [command, echoes](int v) {
            return reply(command, echoes, words({quint16(4321 + v)}));
        };
    };
    const auto oneWordShown = [](const QString &label) {
        return [label](QWidget &w, int v) {
            return labelShows(w, label, QString::number(4321 + v));
        };
    };

    // Run parameters: 16 registers below firmware 1.6.
    cases.push_back({"RRP one register",
                     2.20,
                     maker<frmRRP>(),
                     {{"cmbRegNo", "10"}},
                     "cmdRead",
                     oneWord("RRP", "0010,"),
                     0,
                     "lblReadValue",
                     oneWordShown("lblReadValue")});
    // The label of the last register is checked, which shows 1160 or 1161.
    cases.push_back({"RRP all 16 registers",
                     1.60,
                     maker<frmRRP>(),
                     {},
                     "cmdAllRead",
                     [](int v) { return reply("RRP", "0000,", words(countingWords(16, v))); },
                     0,
                     "lblAllReadValue16",
                     [](QWidget &w, int v) {
                         return labelShows(w, "lblAllReadValue16", wordText(16, v));
                     }});
    cases.push_back({"WRP read one register",
                     2.20,
                     maker<frmWRP>(),
                     {{"cmbRegNo", "10"}},
                     "cmdRead",
                     oneWord("RRP", "0010,"),
                     0,
                     "lblReadValue",
                     oneWordShown("lblReadValue")});

    cases.push_back({"RUP one register",
                     2.20,
                     maker<frmRUP>(),
                     {{"txtRegNo", "7"}},
                     "cmdRead",
                     oneWord("RUP", "0007,"),
                     0,
                     "",
                     nullptr});
    // 14 bytes of frame, 5 of "0000," and 512 words of 2 bytes make the 1043.
    cases.push_back({"RUP all 512 rows (1043 bytes)",
                     2.20,
                     maker<frmRUP>(),
                     {},
                     "cmdAllRead",
                     [](int v) { return reply("RUP", "0000,", words(countingWords(512, v))); },
                     0,
                     "MSFlexGrid1",
                     [](QWidget &w, int v) {
                         // Grid rows count from 0, so register 512 is in row 511, with 6120 or
                         // 6121.
                         return gridShows(w, 511, wordText(512, v));
                     }});
    cases.push_back({"WUP read one register",
                     2.20,
                     maker<frmWUP>(),
                     {{"txtRegNo", "7"}},
                     "cmdRead",
                     oneWord("RUP", "0007,"),
                     0,
                     "",
                     nullptr});

    // Patterns: 81 registers; segments: 29.
    cases.push_back({"RPD one register",
                     2.20,
                     maker<frmRPD>(),
                     {{"Text3", "1"}, {"Text2", "5"}},
                     "cmdRead",
                     oneWord("RPD", "0001,0005,"),
                     0,
                     "Label6",
                     oneWordShown("Label6")});
    // Two numbers are echoed, the one typed into Text3 and the register; 0000 in the register's
    // place goes with the read of all.
    cases.push_back({"RPD all 81 rows",
                     2.20,
                     maker<frmRPD>(),
                     {{"Text3", "1"}},
                     "cmdAllRead",
                     [](int v) { return reply("RPD", "0001,0000,", words(countingWords(81, v))); },
                     0,
                     "MSFlexGrid1",
                     [](QWidget &w, int v) {
                         return gridShows(w, 80, wordText(81, v));
                     }});
    cases.push_back({"WPD read one register",
                     2.20,
                     maker<frmWPD>(),
                     {{"Text3", "1"}, {"Text2", "5"}},
                     "cmdRead",
                     oneWord("RPD", "0001,0005,"),
                     0,
                     "Label6",
                     oneWordShown("Label6")});
    // Three echoes here, in the order Text3, Text4, Text2; the reply has to repeat what was typed.
    cases.push_back({"RSD one register",
                     2.20,
                     maker<frmRSD>(),
                     {{"Text3", "1"}, {"Text4", "1"}, {"Text2", "3"}},
                     "cmdRead",
                     oneWord("RSD", "0001,0001,0003,"),
                     0,
                     "Label6",
                     oneWordShown("Label6")});
    cases.push_back(
        {"RSD all 29 rows",
         2.20,
         maker<frmRSD>(),
         {{"Text3", "1"}, {"Text4", "1"}},
         "cmdAllRead",
         [](int v) { return reply("RSD", "0001,0001,0000,", words(countingWords(29, v))); },
         0,
         "MSFlexGrid1",
         [](QWidget &w, int v) {
             return gridShows(w, 28, wordText(29, v));
         }});
    cases.push_back({"WSD read one register",
                     2.20,
                     maker<frmWSD>(),
                     {{"Text3", "1"}, {"Text4", "1"}, {"Text2", "3"}},
                     "cmdRead",
                     oneWord("RSD", "0001,0001,0003,"),
                     0,
                     "Label6",
                     oneWordShown("Label6")});

    // Firmware 2.09: 300 pattern names, 311 texts, 9038 bytes.
    const int texts = textRegisterCount(2.09);
    // The number of texts comes from the program's own function, so reply and window agree on it.
    // 311 texts of 29 bytes with 19 bytes of frame and echo make 9038.
    cases.push_back({"RTD one text",
                     2.09,
                     maker<frmRTD>(),
                     {{"txtRegNo", "12"}},
                     "cmdRead",
                     [](int v) { return reply("RTD", "0012,", textField(12, v, false)); },
                     0,
                     "",
                     nullptr});
    // The same 9038 bytes arrive as 9038, 142 or 3 chunks, so the rows differ only in how often
    // the program is notified.
    for (const qsizetype size : {qsizetype(1), qsizetype(64), qsizetype(4096)}) {
        cases.push_back({QStringLiteral("RTD all %1 texts, %2-byte chunks").arg(texts).arg(size),
                         2.09,
                         maker<frmRTD>(),
                         {},
                         "cmdAllRead",
                         [texts](int v) { return allTexts(texts, v, false); },
                         size,
                         "MSFlexGrid1",
                         nullptr,
                         true});
    }
    // The LF is also the last byte of a reply, so this text is full of bytes that look like an
    // end. The name must keep "LF-dense", by which the report below finds the row.
    cases.push_back({QStringLiteral("RTD all %1 texts, LF-dense, 1-byte chunks").arg(texts),
                     2.09,
                     maker<frmRTD>(),
                     {},
                     "cmdAllRead",
                     [texts](int v) { return allTexts(texts, v, true); },
                     1,
                     "MSFlexGrid1",
                     nullptr,
                     true});
    cases.push_back({"WTD read one text",
                     2.09,
                     maker<frmWTD>(),
                     {{"txtRegNo", "12"}},
                     "cmdRead",
                     [](int v) { return reply("RTD", "0012,", textField(12, v, false)); },
                     0,
                     "",
                     nullptr});

    // Present values: the long reply; its first row is the first word.
    const int rcvLength = rcvReplyLength(2.20);
    cases.push_back({QStringLiteral("RCV present values (%1 bytes)").arg(rcvLength),
                     2.20,
                     maker<frmRCV>(),
                     {},
                     "cmdRead",
                     [rcvLength](int v) {
                         // The data fills up what the 14 bytes of frame leave of the length: in a
                         // 59-byte reply that is 45 bytes, 2 for the changing word and 43 of
                         // filler. There are no echoes.
                         QByteArray data = words({quint16(2150 + v)});
                         data += QByteArray(rcvLength - 14 - data.size(), '\x01');
                         return reply("RCV", "", data);
                     },
                     0,
                     "lblReadValue_0",
                     [](QWidget &w, int v) {
                         return labelShows(w, "lblReadValue_0", QString::number(2150 + v));
                     }});
    cases.push_back({"WHO identification text",
                     2.20,
                     maker<frmWHO>(),
                     {},
                     "cmdRead",
                     [](int v) {
                         // The variant is the last character of the text, so the check needs only
                         // the ending.
                         return reply("WHO", "",
                                      QByteArray("VQ742 TEMP/HUMI CONTROLLER F/W V2.2") +
                                          char('0' + v));
                     },
                     0,
                     "lblReadValue",
                     [](QWidget &w, int v) {
                         const auto *l = w.findChild<QLabel *>("lblReadValue");
                         return l && l->text().endsWith(QLatin1Char('0' + v));
                     }});
    cases.push_back({"RCS display capture (76814 bytes, 4096-byte chunks)",
                     2.20,
                     maker<frmRCS>(),
                     {},
                     "cmdRead",
                     [](int v) {
                         // This frame comes from CaptureFrames and not from reply(). One pixel
                         // byte differs between the variants. The 76814 bytes make 19 chunks, the
                         // last one of 3086 bytes.
                         QByteArray pixels = CaptureFrames::framingLookalikePixels();
                         pixels[100] = char(v ? 0xE0 : 0x1C);
                         return CaptureFrames::frame(pixels);
                     },
                     4096,
                     "Picture1",
                     [](QWidget &w, int) {
                         // Checks only that a picture is there; which variant it shows is not
                         // compared.
                         const auto *l = w.findChild<QLabel *>("Picture1");
                         return l && !l->pixmap().isNull();
                     }});
    return cases;
}

// One case at work: its window, the objects used to drive and watch it, and the times collected so
// far, in seconds.
struct LiveCase
{
    // Points into the vector of cases, which must stay unchanged for as long as this is in use.
    const ScreenCase *c;
    std::unique_ptr<CommandWindow> window;
    FakeSerialLink *port = nullptr;
    // Found among the window's children, so it goes with the window and must not be used after it.
    Exchange *exchange = nullptr;
    EventCounter *paints = nullptr;
    // The reply for each variant, already cut, so that building it is not in the measured time.
    QList<QByteArray> chunks[2];
    std::vector<double> lastChunkToPaint;
    std::vector<double> lastChunkToPaintCpu; // the processor time of the same span
    std::vector<double> wholeReply;
    std::vector<double> wholeReplyCpu; // the processor time of the same span
    std::vector<double> painting;      // the part of lastChunkToPaint after the reply was taken
    // Empty while all is well. Once set, the row is not run again and is reported as failed.
    QString error;
};

// A size of 0 gives the whole reply as one chunk; otherwise the last chunk may be shorter. For a
// reply that is not empty the list has at least one entry, which runOnce needs for its last().
QList<QByteArray> cut(const QByteArray &bytes, qsizetype size)
{
    if (size <= 0)
        return {bytes};
    QList<QByteArray> out;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        out << bytes.mid(at, size);
    return out;
}

// A line edit is looked for first, then a combo box, whose edit text is set without choosing an
// entry from its list.
void setBox(QWidget &w, const QString &name, const QString &text)
{
    if (auto *edit = w.findChild<QLineEdit *>(name))
        edit->setText(text);
    else if (auto *combo = w.findChild<QComboBox *>(name))
        combo->setEditText(text);
}

// The reply counts as taken when the response timer has stopped and the fake port has nothing left
// either waiting or on the line.
bool settled(const LiveCase &live)
{
    return !live.exchange->responseTimer().isActive() && live.port->waiting().isEmpty() &&
           live.port->onTheLine().isEmpty();
}

// One run: press the button, let the cleared fields paint, then deliver the reply and wait for
// the paint that shows it.
void runOnce(LiveCase &live, int variant, const MessageRecorder &messages)
{
    QWidget &w = *live.window;
    for (const auto &[name, text] : live.c->boxes)
        setBox(w, name, text);
    auto *button = w.findChild<QPushButton *>(live.c->button);
    if (!button) {
        live.error = QStringLiteral("no button ") + live.c->button;
        return;
    }
    // A press has to write exactly one request. None means that the window refused the input, and
    // more would not match the single reply played back.
    const qsizetype sent = live.port->written().size();
    button->click();
    if (live.port->written().size() != sent + 1) {
        live.error = QStringLiteral("no request sent");
        return;
    }
    // The press may clear fields and so cause a paint of its own. It is let through before the
    // count is read, or it would pass for the paint of the reply.
    QApplication::processEvents();
    const int paintsBefore = live.paints->count();

    const QList<QByteArray> &chunks = live.chunks[variant];
    QElapsedTimer clock;
    const double cpuStart = cpuSeconds();
    clock.start();
    // All chunks but the last. Their cost is in the whole-reply times but not in the last-chunk
    // times, which start at lastAt.
    for (qsizetype i = 0; i + 1 < chunks.size(); ++i)
        live.port->deliver(chunks[i]);
    const qint64 lastAt = clock.nsecsElapsed();
    const double lastCpu = cpuSeconds();
    live.port->deliver(chunks.last());
    const QDeadlineTimer deadline(2000);
    // Not entered if the last delivery already settled the exchange. The 2 s limit keeps a reply
    // that does not complete from blocking the benchmark.
    while (!settled(live) && !deadline.hasExpired())
        QApplication::processEvents();
    // Splits the span in two: up to here the reply is taken in, from here to `end` it is painted.
    const qint64 taken = clock.nsecsElapsed();
    // The repaint the reply asked for, as the event loop runs it next.
    QApplication::processEvents();
    const qint64 end = clock.nsecsElapsed();
    const double cpu = cpuSeconds() - cpuStart;

    // Only the first reason found is kept, from the most basic on: reply incomplete, nothing
    // painted, wrong content, a message shown.
    if (!settled(live))
        live.error = QStringLiteral("the reply did not complete");
    else if (live.paints->count() == paintsBefore)
        live.error = QStringLiteral("the reply was not painted");
    else if (live.c->shows && !live.c->shows(w, variant))
        live.error = QStringLiteral("the window does not show the reply");
    else if (!messages.texts().isEmpty())
        live.error = QStringLiteral("message: ") + messages.texts().join(QLatin1Char(' '));
    live.lastChunkToPaint.push_back(double(end - lastAt) * 1e-9);
    live.lastChunkToPaintCpu.push_back(cpuSeconds() - lastCpu);
    live.wholeReply.push_back(double(end) * 1e-9);
    live.wholeReplyCpu.push_back(cpu);
    live.painting.push_back(double(end - taken) * 1e-9);
}
} // namespace

void runScreenBench(BenchTable &table, int runs)
{
    // The capture's file is written where a sync to disk costs nothing: the rows measure the
    // program's work; the disk's share is shown with the round trips.
    QTemporaryDir disk;
    // Declared after `disk` and so removed before it, which matters when the scratch folder lies
    // inside.
    QTemporaryDir folder(scratchFolder(disk) + QStringLiteral("/bench_vq742-XXXXXX"));
    // The path is shared by the whole process and is set before the windows are made; it is set
    // back at the end.
    ProgramFolder::setPath(folder.path());
    // A message from the user-parameter window would otherwise fail the rows, as runOnce treats
    // any recorded message as an error.
    copyNameLists(folder.path());
    // Has to exist before the first window is made, since the link of each new window is fetched
    // from it with last().
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::vector<ScreenCase> cases = screenCases();
    std::vector<LiveCase> live;
    // Runs only the rows whose name contains this text. When the variable is not set the text is
    // empty, which every name contains.
    const QString only = qEnvironmentVariable("BENCH_ONLY");
    for (const ScreenCase &c : cases) {
        if (!c.name.contains(only))
            continue;
        LinkSettings settings;
        settings.firmwareVersion = c.firmware;
        LiveCase l;
        l.c = &c;
        l.window.reset(c.make(settings));
        // Read right after the window was made, while its link is still the latest one.
        l.port = fakes.last();
        l.exchange = l.window->findChild<Exchange *>();
        l.window->show();
        QWidget *watched = nullptr;
        // A table view paints its cells in its viewport, so the paint events to count arrive there
        // and not at the view.
        if (auto *view = l.window->findChild<QTableView *>(c.painted))
            watched = view->viewport();
        else if (!c.painted.isEmpty())
            watched = l.window->findChild<QWidget *>(c.painted);
        // Also covers a case whose named widget was not found: the window itself is watched then.
        if (!watched)
            watched = l.window.get();
        l.paints = new EventCounter(watched, QEvent::Paint);
        for (int v = 0; v < 2; ++v)
            l.chunks[v] = cut(c.reply(v), c.chunkSize);
        live.push_back(std::move(l));
    }
    // Lets the first paints of the new windows pass before any run is timed.
    QApplication::processEvents();

    // Interleaved: one run of every row in turn, so a busy moment of the machine spreads over
    // all of them.
    for (int run = 0; run < runs; ++run) {
        // The variant alternates between 0 and 1, so consecutive replies to a window differ and
        // there is something new to paint. Rows with an error are passed over.
        for (LiveCase &l : live) {
            if (l.error.isEmpty())
                runOnce(l, run % 2, messages);
        }
    }

    // In seconds, like the stored times; the text of the target in the row says the same in
    // milliseconds.
    constexpr double Bound = 2e-3;
    double perByteLfDense = 0;
    double perByteLarge = 0;
    double perByteSingle = 0;
    for (const LiveCase &l : live) {
        // A failed row gets no times, even if some of its runs were good, and does not enter the
        // ratios below.
        if (!l.error.isEmpty()) {
            table.fail(Section, l.c->name, l.error);
            continue;
        }
        // All of it is the program's own work, with nothing to wait for: its processor time,
        // which a busy machine does not stretch, is what the target holds; the wall time is
        // shown beside it.
        const double p90 = BenchStats::percentile(l.lastChunkToPaintCpu, 0.9);
        table.add(Section, l.c->name,
                  QStringLiteral("CPU %1").arg(spread(l.lastChunkToPaintCpu, ms)),
                  QStringLiteral("p90 %1, wall %2, %3 runs, painting %4")
                      .arg(ms(p90), spread(l.lastChunkToPaint, ms))
                      .arg(l.lastChunkToPaint.size())
                      .arg(ms(BenchStats::median(l.painting))),
                  QStringLiteral("CPU p90 <= 2 ms"), p90 <= Bound);
        if (!l.c->perByte)
            continue;
        // Taken from variant 0; the replies of these rows have the same length in both variants.
        const double bytes = double(l.chunks[0].join().size());
        const auto perByte = [bytes](const std::vector<double> &seconds) {
            std::vector<double> each;
            for (double s : seconds)
                each.push_back(s / bytes);
            return each;
        };
        const double wallPerByte = BenchStats::median(l.wholeReply) / bytes;
        table.inform(Section, QStringLiteral("  whole reply, per byte"),
                     spread(perByte(l.wholeReply), us), QStringLiteral("wall time"));
        // The LF-dense row has 1-byte chunks too, so it must be tested first, or it would replace
        // the plain row's figure. The row with 64-byte chunks enters neither ratio.
        if (l.c->name.contains(QLatin1String("LF-dense")))
            perByteLfDense = wallPerByte;
        else if (l.c->chunkSize == 4096)
            perByteLarge = wallPerByte;
        else if (l.c->chunkSize == 1)
            perByteSingle = wallPerByte;
        // What a user's line asks of the program: a byte at a time, each taken well within the
        // time the next one needs on the wire.
        if (l.c->chunkSize == 1) {
            // Processor time, not wall time, is judged here. At ten bits a byte, 115200 baud
            // leaves 86.8 us per byte, so the median has to stay below about 0.87 us.
            const std::vector<double> cpu = perByte(l.wholeReplyCpu);
            table.add(
                Section, QStringLiteral("  CPU per received byte"), spread(cpu, us),
                QStringLiteral("wire time of a byte at 115200: %1").arg(us(BenchWire::byteSeconds)),
                QStringLiteral("median < 1 % of it"),
                BenchStats::median(cpu) < 0.01 * BenchWire::byteSeconds);
        }
    }
    // What a notification per byte costs against few large chunks, and what the LF bytes
    // themselves cost, each an early parse: shown, no user meets them apart.
    if (perByteLarge > 0 && perByteLfDense > 0)
        table.inform(Section,
                     QStringLiteral("RTD all: per byte, LF-dense 1-byte / 4096-byte chunks"),
                     plain(perByteLfDense / perByteLarge, 2), QStringLiteral("medians"));
    // The figures stay 0 when a row was filtered out or failed; the ratio is then left out, which
    // also avoids dividing by zero.
    if (perByteSingle > 0 && perByteLfDense > 0)
        table.inform(Section, QStringLiteral("RTD all: per byte, LF-dense / plain, 1-byte chunks"),
                     plain(perByteLfDense / perByteSingle, 2), QStringLiteral("medians"));
    // The windows go first, while the fake links, the message recorder and the program folder they
    // worked with still exist; only then is the path reset.
    live.clear();
    ProgramFolder::setPath({});
}
