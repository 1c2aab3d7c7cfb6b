/*
 * Polls one station at a chosen interval and passes each result to the chart, the value fields
 * and, while recording, a CSV file. Polling goes round in a loop: startSchedule() sets up the
 * slots, planNext() takes the next one and starts the timer, poll() sends the request, and a
 * reply, a time-out or a failed send ends in finishPoll(), which plans again. m_inFlight marks the
 * request that is out, and m_stopped, set on closing, breaks the loop. Pausing lets a request that
 * is out finish, but plans no further one.
 */
#include "app/TrendWindow.h"

#include "monitor/CurrentValues.h"
#include "windows/Messages.h"
#include "windows/ValueField.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Selects "1 s" in the interval box, whose entries count from 0.
constexpr int DefaultIntervalIndex = 1;

// Where a present-values row of the reply sits among a log row's cells.
std::size_t trendCellIndex(const char *label)
{
    const auto found = std::find_if(CurrentValueRows.begin(), CurrentValueRows.end(),
                                    [label](const CurrentValueRow &row) {
                                        return QLatin1String(row.label) == QLatin1String(label);
                                    });
    // A label that is not in the table gives the table's size, which is no valid index, so callers
    // have to pass labels the table holds.
    return std::size_t(found - CurrentValueRows.begin());
}

std::optional<double> trendNumber(const LogRow &row, const char *label)
{
    const QString cell = row.cells.value(qsizetype(trendCellIndex(label)));
    if (cell.isEmpty())
        return std::nullopt;
    return cell.toDouble();
}

// What a value field shows: the cell as the log writes it; where a sensor gave no reading,
// what the present-values window shows for it.
QString trendFieldText(const LogRow &row, const char *label)
{
    const std::size_t index = trendCellIndex(label);
    const QString cell = row.cells.value(qsizetype(index));
    // The absent text needs all three: an empty cell, a sensor status and a row that has such a
    // text. An empty cell in a row of another status stays empty in the field.
    if (cell.isEmpty() && row.status == LogStatus::Sensor && CurrentValueRows[index].absentText)
        return QString::fromLatin1(CurrentValueRows[index].absentText);
    return cell;
}

QComboBox *trendSelector(QWidget *parent, const QString &name, const QStringList &items,
                         int current)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    box->setCurrentIndex(current);
    return box;
}
} // namespace

TrendWindow::TrendWindow(const LinkSettings &settings, QWidget *parent)
    : CommandWindow(settings, parent), m_replyLength(rcvReplyLength(settings.firmwareVersion))
{
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(QStringLiteral("Trend"));
    // A missed reply is a gap in the chart and "no reply" beside it, not a box every poll.
    setTimeoutMessageShown(false);

    // interval() uses the box's index in IntervalsMs, so the entries have to keep that table's
    // order.
    m_interval =
        trendSelector(this, QStringLiteral("cmbInterval"),
                      {QStringLiteral("0.5 s"), QStringLiteral("1 s"), QStringLiteral("2 s"),
                       QStringLiteral("5 s"), QStringLiteral("10 s"), QStringLiteral("60 s")},
                      DefaultIntervalIndex);
    // The index is cast straight to TrendHistory::Span, so the entries have to follow the order of
    // that enum.
    m_span = trendSelector(this, QStringLiteral("cmbSpan"),
                           {QStringLiteral("10 min"), QStringLiteral("1 h"), QStringLiteral("8 h"),
                            QStringLiteral("All")},
                           TrendHistory::TenMinutes);
    m_pause = makeButton(this, QStringLiteral("cmdPause"), QStringLiteral("Pause"));
    m_pause->setCheckable(true);
    m_record = makeButton(this, QStringLiteral("cmdRecord"), QStringLiteral("Record..."));
    m_close = makeButton(this, QStringLiteral("cmdClose"), QStringLiteral("Close"));

    auto *controls = new QHBoxLayout;
    controls->addWidget(makeCaption(this, QStringLiteral("Interval"), m_interval));
    controls->addWidget(m_interval);
    controls->addSpacing(12);
    controls->addWidget(makeCaption(this, QStringLiteral("Span"), m_span));
    controls->addWidget(m_span);
    controls->addStretch();
    controls->addWidget(m_pause);
    controls->addWidget(m_record);
    controls->addWidget(m_close);

    m_chart = new TrendChart(m_history, settings.stationId, this);

    // The latest values, named as the present-values window names its rows.
    auto *values = new QGridLayout;
    const int fieldWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000.00")) + 12;
    const auto addField = [&](const QString &name, const QString &caption, int row) {
        QLabel *field = makeValueField(this, name, Qt::AlignRight);
        field->setMinimumWidth(fieldWidth);
        values->addWidget(makeCaption(this, caption, field), row, 0);
        values->addWidget(field, row, 1);
        return field;
    };
    m_tempPv = addField(QStringLiteral("lblTPV"), QStringLiteral("T.PV"), 0);
    m_tempSv = addField(QStringLiteral("lblTSV"), QStringLiteral("T.SV"), 1);
    m_humiPv = addField(QStringLiteral("lblHPV"), QStringLiteral("H.PV"), 2);
    m_humiSv = addField(QStringLiteral("lblHSV"), QStringLiteral("H.SV"), 3);
    values->setRowMinimumHeight(4, 12);
    m_status = addField(QStringLiteral("lblStatus"), QStringLiteral("Status"), 5);
    m_skipped = addField(QStringLiteral("lblSkipped"), QStringLiteral("Skipped"), 6);
    showValue(m_skipped, QStringLiteral("0"));
    values->setRowStretch(7, 1);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_chart, 1);
    middle->addLayout(values);

    auto *recording = new QHBoxLayout;
    m_recording = makeValueField(this, QStringLiteral("lblRecording"), Qt::AlignLeft);
    recording->addWidget(makeCaption(this, QStringLiteral("Recording to"), m_recording));
    recording->addWidget(m_recording, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(middle, 1);
    layout->addLayout(recording);

    setTabOrder(m_interval, m_span);
    setTabOrder(m_span, m_pause);
    setTabOrder(m_pause, m_record);
    setTabOrder(m_record, m_close);
    m_interval->setFocus();

    // Single shot, as a poll plans the next only when it has ended; a repeating timer could fire
    // while a request is still out.
    m_timer.setSingleShot(true);
    // Qt's default coarse timer may be 5 % off, which is 50 ms on a 1 s interval.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TrendWindow::poll);
    connect(&exchange(), &Exchange::blockReceived, this, &TrendWindow::onBlockReceived);
    connect(&exchange(), &Exchange::timedOut, this, [this] {
        if (m_inFlight)
            finishPoll(failedRow(QDateTime::currentDateTimeUtc(), linkSettings().stationId,
                                 LogStatus::NoReply));
    });
    // While paused, a new interval needs no action here: releasing Pause calls startSchedule(),
    // which reads the box.
    connect(m_interval, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_pause->isChecked())
            startSchedule();
    });
    connect(m_span, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_chart->setSpan(TrendHistory::Span(index)); });
    connect(m_pause, &QPushButton::toggled, this, &TrendWindow::onPause);
    connect(m_record, &QPushButton::clicked, this, &TrendWindow::onRecord);
    connect(m_close, &QPushButton::clicked, this, &TrendWindow::accept);

    // Comes last because it reads the interval box and the Pause button, writes the Skipped field
    // and starts the timer, all set up above.
    startSchedule();
}

PollSchedule::Clock::duration TrendWindow::interval() const
{
    // A box without a selection has index -1, which the clamp turns into 0; an index past the
    // table gives its last entry.
    const int last = int(std::size(IntervalsMs)) - 1;
    return std::chrono::milliseconds(IntervalsMs[std::clamp(m_interval->currentIndex(), 0, last)]);
}

void TrendWindow::startSchedule()
{
    // The old schedule takes its count with it when it is replaced, so the count is saved first:
    // with 2 carried over and 3 skipped since, m_skippedBefore becomes 5.
    if (m_schedule)
        m_skippedBefore += m_schedule->skipped();
    const auto now = PollSchedule::Clock::now();
    m_schedule.emplace(now, interval());
    m_timer.stop();
    // The first slot is now, and goes to the first poll unless one is still out: that one
    // plans the next when it ends.
    if (!m_inFlight)
        planNext(now);
}

void TrendWindow::planNext(PollSchedule::Clock::time_point now)
{
    if (m_stopped || m_pause->isChecked() || !m_schedule)
        return;
    m_slot = m_schedule->takeNext(now);
    showValue(m_skipped, QString::number(m_skippedBefore + m_schedule->skipped()));
    // Rounded up to whole milliseconds, so the timer is not set short of the slot: 249.3 ms to go
    // becomes 250.
    m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(m_slot - now));
}

void TrendWindow::poll()
{
    const auto now = PollSchedule::Clock::now();
    if (now < m_slot) {
        // A timer that came a little early waits out the rest: polls start on their slots.
        m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(m_slot - now));
        return;
    }
    emit pollStarted(m_slot);
    // Set before sending, because the block and time-out handlers ignore what arrives while it is
    // false.
    m_inFlight = true;
    // A failed send ends the poll at once with a row of its own; finishPoll() then plans the next,
    // so polling goes on and tries again at a later slot.
    if (!exchange().sendFixedLength(buildRcvRequest(linkSettings().stationId), m_replyLength))
        finishPoll(failedRow(QDateTime::currentDateTimeUtc(), linkSettings().stationId,
                             LogStatus::PortLost));
}

void TrendWindow::onBlockReceived(const QByteArray &block)
{
    if (m_inFlight)
        finishPoll(presentValuesRow(QDateTime::currentDateTimeUtc(), linkSettings().stationId,
                                    block, m_replyLength));
}

void TrendWindow::finishPoll(const LogRow &row)
{
    // Cleared first, so a further block or time-out is not taken for this poll and does not add a
    // second row for it.
    m_inFlight = false;
    if (m_stopped)
        return;
    RunSample sample;
    sample.msecsSinceEpoch = row.time.toMSecsSinceEpoch();
    sample.tempPv = trendNumber(row, "T.PV");
    sample.tempSv = trendNumber(row, "T.SV");
    sample.humiPv = trendNumber(row, "H.PV");
    sample.humiSv = trendNumber(row, "H.SV");
    m_history.add(sample);
    m_chart->update();
    showLatest(row);
    if (m_log) {
        const bool written = m_log->append(row);
        // A file moved or deleted under the recording (a rotation) goes on anew at its path;
        // the field says so, as the path alone would no longer tell where the rows are.
        if (const QString notice = m_log->takeNotice(); !notice.isEmpty())
            showValue(m_recording, notice);
        if (!written) {
            // The error text is read before the reset destroys the log. Only the recording ends
            // here; polling goes on.
            Messages::show(this, QStringLiteral("Recording stopped: %1").arg(m_log->errorString()));
            m_log.reset();
            showValue(m_recording, QString());
        }
    }
    // The time is read afresh, since showing and writing the row, and perhaps a message, have used
    // some of it.
    planNext(PollSchedule::Clock::now());
}

void TrendWindow::showLatest(const LogRow &row)
{
    // All five fields are written on each call, so a reading from an earlier poll does not stay
    // beside a newer status.
    showValue(m_tempPv, trendFieldText(row, "T.PV"));
    showValue(m_tempSv, trendFieldText(row, "T.SV"));
    showValue(m_humiPv, trendFieldText(row, "H.PV"));
    showValue(m_humiSv, trendFieldText(row, "H.SV"));
    showValue(m_status, logStatusText(row.status));
}

void TrendWindow::onPause(bool paused)
{
    if (paused) {
        m_timer.stop();
        return;
    }
    // The curves take up again after the pause, not across it.
    m_history.breakLines();
    startSchedule();
}

void TrendWindow::onRecord()
{
    QFileDialog dialog(this, QStringLiteral("Record"), QString(),
                       QStringLiteral("CSV files (*.csv)"));
    dialog.setObjectName(QStringLiteral("dlgRecord"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // Rows are appended to a file that is there already, never written over it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // exec() runs its own event loop, so polls go on behind the dialog. This return and the two
    // below leave a recording that is under way as it was; it is replaced only once the new file
    // has opened.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    if (!CsvLogFile::isUsablePath(path)) {
        Messages::show(
            this, QStringLiteral("%1: not a regular file, so no rows can be kept there").arg(path));
        return;
    }
    auto log = std::make_unique<CsvLogFile>(path);
    if (!log->open()) {
        Messages::show(this, log->errorString());
        return;
    }
    m_log = std::move(log);
    showValue(m_recording, path);
}

void TrendWindow::done(int result)
{
    // accept() and reject() both come through here. m_stopped is set first and keeps finishPoll()
    // and planNext() from acting on a reply that still arrives; no method here sets it back, so a
    // closed window does not poll again.
    m_stopped = true;
    m_timer.stop();
    m_log.reset();
    CommandWindow::done(result);
}
