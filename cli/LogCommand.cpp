#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/PlotRunner.h"
#include "logging/CsvLogFile.h"
#include "logging/DurationText.h"
#include "logging/LogFileName.h"
#include "logging/LogRow.h"
#include "logging/MqttOutbox.h"
#include "logging/MqttOutboxLibrary.h"
#include "logging/PlotRequest.h"
#include "logging/PollSchedule.h"
#include "logging/ScheduleStats.h"
#include "monitor/CurrentValues.h"
#include "station/ExchangeRunner.h"
#include "station/NumberList.h"
#include "station/StationClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>

namespace {
using namespace std::chrono_literals;
using Clock = PollSchedule::Clock;
using Console::Priority;

// While the port is away it is tried again this often, and `port lost` rows go on meanwhile.
constexpr auto ReopenEvery = 3s;
constexpr auto PlotEvery = 1min;
constexpr int MqttFinishMs = 5000;
// How long before its slot a poll's timer wakes the logger: more than the event loop's timers
// are late by; the rest is slept exactly.
constexpr auto WakeEarly = 3ms;

struct Plan
{
    QList<int> stations;
    std::chrono::milliseconds interval = 1s;
    std::optional<std::chrono::milliseconds> duration;
    LogFileName output;
    QString plot;
    std::optional<MqttSettings> mqtt;
};

std::optional<Plan> readPlan(const CommandLine &line, QString *error)
{
    Plan plan;
    const std::optional<QList<int>> stations = stationsFrom(line, QStringLiteral("1"), error);
    if (!stations)
        return std::nullopt;
    plan.stations = *stations;
    if (line.isSet("interval")) {
        const auto interval = parseDuration(line.value("interval"));
        if (!interval) {
            *error = QStringLiteral("%1 %2: not a length of time such as 1s or 500ms")
                         .arg(line.optionText("interval"), line.value("interval"));
            return std::nullopt;
        }
        plan.interval = *interval;
    }
    if (line.isSet("duration")) {
        plan.duration = parseDuration(line.value("duration"));
        if (!plan.duration) {
            *error = QStringLiteral("%1 %2: not a length of time such as 72h or 3d")
                         .arg(line.optionText("duration"), line.value("duration"));
            return std::nullopt;
        }
    }
    if (line.value("output").isEmpty()) {
        *error = QStringLiteral("log needs -o FILE, the CSV file to append to");
        return std::nullopt;
    }
    const std::optional<LogFileName> output = LogFileName::parse(line.value("output"), error);
    if (!output)
        return std::nullopt;
    plan.output = *output;
    const QString first = plan.output.at(std::chrono::system_clock::now());
    if (!CsvLogFile::isUsablePath(first)) {
        *error = QStringLiteral("-o: %1 is not a regular file").arg(first);
        return std::nullopt;
    }
    plan.plot = line.value("plot");
    if (!plan.plot.isEmpty() && Console::isStandardStream(plan.output.text())) {
        *error = QStringLiteral("--plot draws the log's file, and -o - writes none");
        return std::nullopt;
    }
    // The picture is of one file.
    if (!plan.plot.isEmpty() && plan.output.isPattern()) {
        *error = QStringLiteral("--plot needs one -o file, not a pattern of names (%1)")
                     .arg(plan.output.text());
        return std::nullopt;
    }
    if (!plan.plot.isEmpty() && !isPlotFileName(plan.plot)) {
        *error = QStringLiteral("--plot %1: a plot is a .png or a .svg file").arg(plan.plot);
        return std::nullopt;
    }
    if (!plan.plot.isEmpty() && !PlotRunner::helperFound(error))
        return std::nullopt;
    if (line.isSet("mqtt")) {
        plan.mqtt = parseMqttAddress(line.value("mqtt"), error);
        if (!plan.mqtt)
            return std::nullopt;
        // Before the port is opened: a PC without libmosquitto logs, but not to a broker.
        QString why;
        if (!MqttOutboxLibrary::get(&why)) {
            *error = QStringLiteral("--mqtt: MQTT is not available: %1").arg(why);
            return std::nullopt;
        }
        plan.mqtt->topic = line.value("topic", QStringLiteral("vq742"));
        plan.mqtt->user = line.value("mqtt-user");
        plan.mqtt->caFile = line.value("mqtt-cafile");
        if (!plan.mqtt->caFile.isEmpty() && !plan.mqtt->tls) {
            *error = QStringLiteral("--mqtt-cafile needs a TLS broker address, mqtts://");
            return std::nullopt;
        }
        if (!plan.mqtt->caFile.isEmpty() && !mqttCaFileReadable(plan.mqtt->caFile, error))
            return std::nullopt;
        if (line.isSet("mqtt-password-file")) {
            if (plan.mqtt->user.isEmpty()) {
                *error = QStringLiteral("--mqtt-password-file needs --mqtt-user");
                return std::nullopt;
            }
            QString warning;
            const std::optional<QString> password =
                readMqttPasswordFile(line.value("mqtt-password-file"), error, &warning);
            if (!password)
                return std::nullopt;
            if (!warning.isEmpty())
                Console::say(Priority::Warning, warning);
            plan.mqtt->password = *password;
        } else {
            plan.mqtt->password = qEnvironmentVariable(MqttPasswordVariable.data());
        }
        if (line.isSet("mqtt-queue")) {
            const std::optional<int> limit =
                parseWholeNumber(line.value("mqtt-queue"), 1, 10'000'000, error);
            if (!limit)
                return std::nullopt;
            plan.mqtt->queueLimit = *limit;
        }
    } else {
        for (const char *name :
             {"topic", "mqtt-user", "mqtt-password-file", "mqtt-cafile", "mqtt-queue"}) {
            if (line.isSet(name)) {
                *error = QStringLiteral("--%1 needs --mqtt").arg(QLatin1String(name));
                return std::nullopt;
            }
        }
    }
    return plan;
}

class Logger
{
public:
    Logger(const Plan &plan, ExchangeRunner &runner, std::unique_ptr<CsvLogFile> csv,
           MqttOutbox *mqtt)
        : m_plan(plan), m_runner(runner), m_csv(std::move(csv)), m_mqtt(mqtt)
    {
        for (const int station : plan.stations)
            m_clients.push_back(std::make_unique<StationClient>(runner, station));
        if (!plan.plot.isEmpty())
            m_plotter = std::make_unique<PlotRunner>(
                PlotRequest{plan.output.text(), plan.plot, plan.stations.front()});
        m_slotTimer.setSingleShot(true);
        m_slotTimer.setTimerType(Qt::PreciseTimer);
        Interrupt::wakeEventLoop(&m_slotTimer);
    }

    int run()
    {
        const Clock::time_point start = Clock::now();
        const Clock::time_point end =
            m_plan.duration ? start + *m_plan.duration : Clock::time_point::max();
        PollSchedule schedule(start, m_plan.interval);
        auto nextPlot = start + PlotEvery;
        // When the latest poll ended: the next one takes the first slot not already past.
        Clock::time_point ended = start;
        while (!Interrupt::requested()) {
            const Clock::time_point planned = schedule.takeNext(ended);
            if (planned >= end || !waitUntil(planned))
                break;
            m_stats.add(Clock::now() - planned);
            ++m_polls;
            // The slot's time on the wall clock names its file, whenever its rows come.
            useFileOf(std::chrono::system_clock::now() -
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(Clock::now() -
                                                                                      planned));
            if (m_lost && Clock::now() >= m_nextReopen)
                reopen();
            for (const std::unique_ptr<StationClient> &client : m_clients) {
                const std::optional<LogRow> row = poll(*client);
                if (!row)
                    break;
                sayStationState(*row);
                write(*row);
                if (m_mqtt)
                    m_mqtt->publish(QStringLiteral("%1/present").arg(row->station), logJson(*row));
            }
            if (m_plotter && Clock::now() >= nextPlot) {
                drawPlot();
                nextPlot = Clock::now() + PlotEvery;
            }
            ended = Clock::now();
        }
        m_skipped = schedule.skipped();
        finishPlot();
        return m_unwritten > 0 ? ExitCode::BadInput : ExitCode::Done;
    }

    // The rows counted where they went: the file now at the path holds only its own.
    QString summary() const
    {
        QString rows =
            QStringLiteral("%1 rows to %2")
                .arg(m_csv->rowsInFile())
                .arg(Console::isStandardStream(m_csv->path()) ? QStringLiteral("standard output")
                                                              : m_csv->path());
        if (m_csv->newFiles() > 0)
            rows += QStringLiteral(", %1 before it was moved, deleted or emptied (%2)")
                        .arg(m_csv->rowsBefore())
                        .arg(m_csv->newFiles() == 1
                                 ? QStringLiteral("once")
                                 : QStringLiteral("%1 times").arg(m_csv->newFiles()));
        if (m_earlierFiles > 0)
            rows +=
                QStringLiteral(", %1 rows to %2 of %3 before it")
                    .arg(m_earlierRows)
                    .arg(m_earlierFiles == 1 ? QStringLiteral("the file")
                                             : QStringLiteral("the %1 files").arg(m_earlierFiles))
                    .arg(m_plan.output.text());
        if (m_unwritten > 0)
            rows += QStringLiteral(", %1 rows not written").arg(m_unwritten);
        return QStringLiteral("%1 polls, %2, %3 polls skipped; start late by "
                              "p50 %4 ms, p99 %5 ms, max %6 ms")
            .arg(m_polls)
            .arg(rows)
            .arg(m_skipped)
            .arg(m_stats.percentileMs(0.5), 0, 'f', 1)
            .arg(m_stats.percentileMs(0.99), 0, 'f', 1)
            .arg(m_stats.maxMs(), 0, 'f', 1);
    }

private:
    // Asleep in the event loop (so that the broker's reports are handled) until `when` or a
    // signal, and never returns before `when`. A timer of the loop may fire a millisecond or
    // so late: it wakes the logger a little before, and the rest is slept exactly. Each round
    // of the loop returns once it handled what woke it, so that ending the wait takes no
    // further wake-up. False when Ctrl+C came first.
    bool waitUntil(Clock::time_point when)
    {
        const auto early = when - WakeEarly;
        if (!Interrupt::requested() && Clock::now() < early) {
            m_slotTimer.start(std::chrono::ceil<std::chrono::milliseconds>(early - Clock::now()));
            while (m_slotTimer.isActive() && !Interrupt::requested())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            m_slotTimer.stop();
        }
        if (Interrupt::requested())
            return false;
        std::this_thread::sleep_until(when);
        return true;
    }

    // A slot whose time names another file than the last ends the last: its rows and those of
    // the slots after it go to the new one, which the next row opens and heads.
    void useFileOf(std::chrono::system_clock::time_point slot)
    {
        const QString name = m_plan.output.at(slot);
        if (name == m_csv->path())
            return;
        m_earlierRows += m_csv->rowsInFile() + m_csv->rowsBefore();
        ++m_earlierFiles;
        m_csv = std::make_unique<CsvLogFile>(name);
    }

    // A row the file does not take (a full disk) is counted, and the reason said once;
    // polling and publishing go on, and the rows are written again once the file takes them.
    void write(const LogRow &row)
    {
        if (Interrupt::takeHangup())
            m_csv->reopenBeforeNextRow();
        const bool written = m_csv->append(row);
        const QString notice = m_csv->takeNotice();
        if (!notice.isEmpty())
            Console::say(Priority::Info, notice);
        if (!written) {
            if (m_unwrittenInARow++ == 0)
                Console::say(Priority::Error, QStringLiteral("%1; polling goes on, the rows not "
                                                             "written are counted")
                                                  .arg(m_csv->errorString()));
            ++m_unwritten;
        } else if (m_unwrittenInARow > 0) {
            Console::say(Priority::Info, QStringLiteral("%1 is written again after %2 rows not "
                                                        "written")
                                             .arg(m_csv->path())
                                             .arg(m_unwrittenInARow));
            m_unwrittenInARow = 0;
        }
    }

    // The station's row, or nothing when Ctrl+C ended the poll before its request.
    std::optional<LogRow> poll(StationClient &client)
    {
        // Once the port is lost it is not asked again in this poll: the remaining stations get
        // their rows at once.
        if (m_lost)
            return failedRow(QDateTime::currentDateTimeUtc(), client.station(),
                             LogStatus::PortLost);
        // The firmware shapes the reply; it is learnt again after the port was away, as
        // another controller may be on the line now.
        if (!m_identified.contains(client.station())) {
            // A station that does not identify itself gets a `no reply` row and is asked again at
            // the next poll.
            if (client.identify())
                m_identified.insert(client.station());
        }
        std::optional<QByteArray> reply;
        if (m_identified.contains(client.station()))
            reply = client.readCurrentValues();
        const QDateTime time = QDateTime::currentDateTimeUtc();
        // Looked at before the failures below, so that an interrupted request is not logged as a
        // missing reply.
        if (m_runner.interrupted())
            return std::nullopt;
        if (m_runner.portLost()) {
            lose();
            return failedRow(time, client.station(), LogStatus::PortLost);
        }
        if (!reply)
            return failedRow(time, client.station(), LogStatus::NoReply);
        return presentValuesRow(time, client.station(), *reply, rcvReplyLength(client.firmware()));
    }

    // A station that stops answering is said once, with the time of its first row without a
    // reply and why, and again once it answers; while the port is away, the port's message
    // says it all.
    void sayStationState(const LogRow &row)
    {
        if (row.status == LogStatus::PortLost ||
            (row.status == LogStatus::NoReply) == m_silent.contains(row.station))
            return;
        if (row.status == LogStatus::NoReply) {
            m_silent.insert(row.station);
            // The journal has the time of the line, which is the time of the row.
            const QString since = Console::journalForm()
                                      ? QString()
                                      : QStringLiteral(" since %1 UTC")
                                            .arg(row.time.toString(QStringLiteral("HH:mm:ss")));
            Console::say(Priority::Warning, QStringLiteral("station %1: no reply%2 (%3)")
                                                .arg(row.station)
                                                .arg(since, m_runner.errorText()));
        } else {
            m_silent.remove(row.station);
            Console::say(Priority::Info,
                         QStringLiteral("station %1 answers again").arg(row.station));
        }
    }

    void lose()
    {
        if (!m_lost)
            Console::say(Priority::Error, QStringLiteral("%1; trying again every %2 s")
                                              .arg(m_runner.errorText())
                                              .arg(std::chrono::seconds(ReopenEvery).count()));
        m_lost = true;
        m_identified.clear();
        m_nextReopen = Clock::now() + ReopenEvery;
    }

    void reopen()
    {
        if (m_runner.open()) {
            m_lost = false;
            Console::say(Priority::Info,
                         QStringLiteral("port %1 is back").arg(m_runner.options().portLabel()));
        } else {
            m_nextReopen = Clock::now() + ReopenEvery;
        }
    }

    // The helper draws the picture beside the polls, so that none of them starts late; a
    // redraw due while the last is still going waits for the next minute.
    void drawPlot()
    {
        if (m_plotter)
            m_plotter->redrawBeside();
    }

    // The last picture, of the whole run.
    void finishPlot()
    {
        QString error;
        if (m_plotter && !m_plotter->draw(&error))
            Console::say(Priority::Error, error);
    }

    const Plan &m_plan;
    ExchangeRunner &m_runner;
    std::unique_ptr<CsvLogFile> m_csv;
    // Rows and files of this run before the present file of a pattern.
    qint64 m_earlierRows = 0;
    int m_earlierFiles = 0;
    MqttOutbox *m_mqtt;
    std::vector<std::unique_ptr<StationClient>> m_clients;
    QSet<int> m_identified;
    // Stations said to give no reply.
    QSet<int> m_silent;
    bool m_lost = false;
    Clock::time_point m_nextReopen;
    ScheduleStats m_stats;
    qint64 m_polls = 0;
    qint64 m_unwritten = 0;
    qint64 m_unwrittenInARow = 0;
    qint64 m_skipped = 0;
    std::unique_ptr<PlotRunner> m_plotter;
    QTimer m_slotTimer;
};
} // namespace

int runLog(const CommandLine &line)
{
    // First, so that even a refusal is said in the form asked.
    if (line.isSet("log-format")) {
        const QString form = line.value("log-format");
        if (form != QLatin1String("text") && form != QLatin1String("journal"))
            return Console::fail(ExitCode::BadInput,
                                 QStringLiteral("--log-format %1: text or journal").arg(form));
        Console::setJournalForm(form == QLatin1String("journal"));
    } else {
        Console::setJournalForm(Console::errIsJournal());
    }
    // A SIGHUP from logrotate asks for the file to be opened again; the log goes on.
    Interrupt::reopenOnHangup();
    QString error;
    const std::optional<Plan> plan = readPlan(line, &error);
    if (!plan)
        return Console::fail(ExitCode::BadInput, error);
    const std::optional<LinkOptions> link = linkOptionsFrom(line, &error);
    if (!link)
        return Console::fail(ExitCode::BadInput, error);
    // The port first: a log that cannot start leaves no file behind.
    ExchangeRunner runner(*link);
    runner.setStopCheck(&Interrupt::requested);
    if (!runner.open())
        return Console::fail(ExitCode::LineFault, runner.errorText());
    auto csv = std::make_unique<CsvLogFile>(plan->output.at(std::chrono::system_clock::now()));
    if (!csv->open())
        return Console::fail(ExitCode::BadInput, csv->errorString());
    std::unique_ptr<MqttOutbox> mqtt;
    if (plan->mqtt) {
        mqtt = std::make_unique<MqttOutbox>(*plan->mqtt);
        if (!mqtt->start(&error))
            return Console::fail(ExitCode::BadInput, error);
        QObject::connect(mqtt.get(), &MqttOutbox::connectionChanged, mqtt.get(),
                         [](bool connected, const QString &reason) {
                             if (connected)
                                 Console::say(Priority::Info, QStringLiteral("MQTT connected"));
                             else
                                 Console::say(
                                     Priority::Warning,
                                     QStringLiteral("MQTT away (%1); readings wait").arg(reason));
                         });
        QObject::connect(mqtt.get(), &MqttOutbox::overflowed, mqtt.get(), [](qint64 dropped) {
            if (dropped == 1)
                Console::say(Priority::Warning,
                             QStringLiteral("MQTT outbox full: the oldest waiting "
                                            "readings are dropped (they are in "
                                            "the CSV)"));
        });
    }
    Logger logger(*plan, runner, std::move(csv), mqtt.get());
    const int status = logger.run();
    QString mqttSummary;
    if (mqtt) {
        const bool sent = mqtt->finish(MqttFinishMs);
        mqttSummary = QStringLiteral("; MQTT %1 waiting, %2 dropped%3")
                          .arg(mqtt->waiting())
                          .arg(mqtt->dropped())
                          .arg(sent ? QString() : QStringLiteral(" (broker away at the end)"));
    }
    if (!line.quiet())
        Console::say(Priority::Info, QStringLiteral("log: ") + logger.summary() + mqttSummary);
    return status;
}
