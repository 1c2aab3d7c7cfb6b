#pragma once

#include "link/Exchange.h"
#include "link/SerialLink.h"
#include "station/RegisterBlock.h"
#include "station/StationFrames.h"
#include "textdata/TextField.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <optional>

// One station spoken to from a window, on the window's own port and exchange: requests are
// queued and sent back to back, each with the frames, checks, retries and time-out that
// ExchangeRunner gives it, and each ends in one signal. Nothing waits in an event loop of its
// own, so the window stays live while a request is on the line.
class StationSession : public QObject
{
    Q_OBJECT
public:
    // `portLabel` names the port in messages ("COM3").
    StationSession(SerialLink &port, Exchange &exchange, int station, const QString &portLabel,
                   QObject *parent = nullptr);

    void setTimeoutMs(int ms);
    void setRetries(int retries) { m_retries = retries; }
    int station() const { return m_station; }
    // Set by identify(); a window that learnt it elsewhere may set it.
    void setFirmware(double firmware) { m_firmware = firmware; }
    double firmware() const { return m_firmware; }
    FirmwareLimits limits() const { return FirmwareLimits::of(m_firmware); }

    // Each queues one request and returns its number, which its signal carries.
    quint64 identify();
    quint64 readBlock(const RegisterBlock &block);
    quint64 writeWord(const RegisterBlock &block, int registerNumber, quint16 raw);
    quint64 writeText(int registerNumber, const TextField &text);
    quint64 writeWholeBlock(const RegisterBlock &block, const QList<quint16> &words);

    // Drops the requests not yet sent. The one on the line still ends in its signal: with its
    // reply if it comes, or as "interrupted" where it would have been sent again.
    void cancel();
    // Whether a request is on the line or queued.
    bool busy() const;
    // Requests sent so far, retries included.
    qint64 requestCount() const { return m_requestCount; }

signals:
    void identified(quint64 request, const Identification &identification);
    void blockRead(quint64 request, const RegisterBlock &block, const BlockValues &values);
    // The controller acknowledged the write.
    void written(quint64 request, const RegisterBlock &block, int registerNumber);
    // No good reply after the retries, the port lost, or interrupted by cancel(); `reason` in
    // ExchangeRunner's words ("no reply within 1000 ms", "port COM3 lost: ...",
    // "interrupted"). The requests queued after it are dropped.
    void failed(quint64 request, const QString &reason, bool portLost);
    // The queue has run empty, whether its requests succeeded, failed or were dropped.
    void idle();

private:
    struct Request
    {
        enum class What { Identify, Read, Write } what;
        quint64 number;
        FixedRequest fixed; // the identification's frame alone
        RegisterBlock block{RegisterKind::Rrp};
        int registerNumber = 0;
    };

    quint64 enqueue(Request request);
    quint64 enqueueWrite(const RegisterBlock &block, int registerNumber,
                         const std::optional<FixedRequest> &fixed);
    // The next request, or the one on the line once more, after the current signal returns.
    void sendSoon();
    void sendNext();
    void onReply(const QByteArray &reply);
    void onTimedOut();
    void onPortLost();
    // The attempt ended without a good reply: sent again while retries remain.
    void attemptFailed(const QString &reason);
    void succeed(const QByteArray &reply);
    void fail(const QString &reason, bool portLost);
    QString lostText() const;

    SerialLink &m_port;
    Exchange &m_exchange;
    QString m_portLabel;
    std::deque<Request> m_queue;
    // The request being sent: its attempts so far, whether one is on the line now.
    std::optional<Request> m_current;
    int m_attempt = 0;
    bool m_onLine = false;
    bool m_sendQueued = false;
    bool m_cancelled = false;
    quint64 m_lastNumber = 0;
    int m_station;
    double m_firmware = 0;
    int m_retries = 2;
    qint64 m_requestCount = 0;
};
