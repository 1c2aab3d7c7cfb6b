#pragma once

#include "SimulatorProcess.h"
#include "link/LinkSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QWidget;

// Spoiled replies on the real serial path: every command form of a window against every reply
// fault of the simulator, one table row per pair.
namespace FaultMatrix {

// How the window takes its reply in.
enum class Reception {
    FixedLength, // the reply's length is known and the whole block is used
    Assembled,   // put together chunk by chunk until a chunk ends in LF
    Counted,     // counted from the request on; complete only at its exact total
    Texts,       // counted, complete once ETX CR LF follows the last whole text
};

// What one exchange is, as a technician uses it: the window, what to fill in, the button,
// where the answer shows.
struct CommandForm
{
    QString name = {};     // "RRP one"
    QString command = {};  // the main-window button that opens the window: "RRP"
    QByteArray reply = {}; // the letters of the reply the faults spoil: "RRP"
    Reception reception = Reception::FixedLength;
    int replyLength = 0; // of a good reply
    // Fills the window's boxes for case number `n` (write forms write a value of their own).
    std::function<void(QWidget &window, int n)> fill = {};
    QString button = {};
    // The value the form shows: after the read itself, or for a write form after "Read".
    std::function<QString(QWidget &window)> shown = {};
    // Puts a marker where the value shows, so that a value shown anew is told from an old one.
    std::function<void(QWidget &window)> mark = {};
    // Read forms: what the value becomes when the two middle bytes of the reply's data arrive
    // as LF and STX, from the good value.
    std::function<QString(const QString &good)> asSent = {};
    // Write forms: what "Read" shows after case `n` wrote its value.
    std::function<QString(int n)> written = {};
    // Read forms that name a register: one whose reply answers no request of this form.
    int otherRegister = 0;
    // A window that is no command window, made here; its port opens with the button.
    std::function<std::unique_ptr<QWidget>()> open = {};

    bool isWrite() const { return bool(written); }
};

// The marker put into a value field before an exchange.
inline const QString Marker = QStringLiteral("-");

// The faults, by the tag of their table rows.
QStringList faultTags();
// Those that try the silence rule, run again on a slow line.
QStringList slowLineFaultTags();
// Those run through an adapter that echoes each request.
QStringList echoFaultTags();

// A label's text.
std::function<QString(QWidget &)> labelText(const QString &name);
std::function<void(QWidget &)> markLabel(const QString &name);
// The "Read Value" cell of register `registerNumber` in the grid MSFlexGrid1.
std::function<QString(QWidget &)> gridValue(int registerNumber);
std::function<void(QWidget &)> markGridValue(int registerNumber);
// A word register's raw value as sent when its reply's data of `dataBytes` bytes has LF and
// STX in its middle; the word starts `wordOffset` bytes into the data.
std::function<QString(const QString &good)> wordAsSent(int dataBytes, int wordOffset);
// Sets a line edit or the edit text of a combo box.
void setBox(QWidget &window, const QString &name, const QString &text);

// One simulator and one program folder for a test executable; runs the cases.
class Bench
{
public:
    // `port` is the COM number of the link; `simArguments` go to the simulator, which sends at
    // `paceBaud`; the program opens its line at `lineBaud`.
    explicit Bench(int port, const QStringList &simArguments = {}, int paceBaud = 115200,
                   int lineBaud = 115200);
    ~Bench();

    bool start();
    QString folder() const { return m_folder.path(); }

    // Adds the rows "<form> / <fault>" for `forms` to the current _data function, with the
    // columns "form" (index into forms) and "fault". On a slow line, only the forms whose reply
    // lasts longer than the time-out, against the faults of the silence rule.
    void addRows(const QList<CommandForm> &forms) const;
    // Runs the row's case.
    void run(const QList<CommandForm> &forms);

private:
    void runCase(const CommandForm &form, const QString &fault, int n);

    QTemporaryDir m_folder;
    int m_paceBaud;
    int m_lineBaud;
    LinkSettings m_settings;
    std::unique_ptr<SimulatorProcess> m_sim;
    QStringList m_simArguments;
    bool m_echo = false;
};

} // namespace FaultMatrix
