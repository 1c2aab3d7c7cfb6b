#pragma once

#include "app/TrendChart.h"
#include "logging/CsvLogFile.h"
#include "logging/LogRow.h"
#include "logging/PollSchedule.h"
#include "plot/TrendHistory.h"
#include "windows/CommandWindow.h"

#include <QByteArray>
#include <QTimer>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

// "Trend": the present values polled on a fixed schedule and drawn live, temperature on a °C
// axis and humidity on a %RH axis over a chosen span, the latest values beside the chart.
// A missed reply, a lost port or a sensor without reading leaves a gap. "Record..." appends
// every poll to a CSV file in the log's format.
class TrendWindow : public CommandWindow
{
    Q_OBJECT
public:
    explicit TrendWindow(const LinkSettings &settings, QWidget *parent = nullptr);

    // The choices of "Interval", in milliseconds.
    static constexpr int IntervalsMs[] = {500, 1000, 2000, 5000, 10000, 60000};

    const TrendHistory &history() const { return m_history; }
    void done(int result) override;

signals:
    // A poll goes out, planned for `slot`.
    void pollStarted(PollSchedule::Clock::time_point slot);

private:
    void startSchedule();
    void planNext(PollSchedule::Clock::time_point now);
    void poll();
    void onBlockReceived(const QByteArray &block);
    void finishPoll(const LogRow &row);
    void showLatest(const LogRow &row);
    void onPause(bool paused);
    void onRecord();
    PollSchedule::Clock::duration interval() const;

    const int m_replyLength;
    TrendHistory m_history;
    QComboBox *m_interval;
    QComboBox *m_span;
    QPushButton *m_pause;
    QPushButton *m_record;
    QPushButton *m_close;
    TrendChart *m_chart;
    QLabel *m_tempPv;
    QLabel *m_tempSv;
    QLabel *m_humiPv;
    QLabel *m_humiSv;
    QLabel *m_status;
    QLabel *m_skipped;
    QLabel *m_recording;

    QTimer m_timer;
    std::optional<PollSchedule> m_schedule;
    PollSchedule::Clock::time_point m_slot;
    // Slots passed over under schedules before the present one.
    std::int64_t m_skippedBefore = 0;
    bool m_inFlight = false;
    bool m_stopped = false;
    std::unique_ptr<CsvLogFile> m_log;
};
