#pragma once

#include "link/Exchange.h"
#include "link/SerialLink.h"
#include "station/ExchangeQueue.h"
#include "station/RegisterBlock.h"
#include "station/StationFrames.h"
#include "textdata/TextField.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// One station spoken to from a window, on the window's own port and exchange: its register
// blocks read and written through the family frames, the requests queued on an ExchangeQueue
// (the one under ExchangeRunner too, so the same frames, checks, retries and time-out), each
// ending in one signal. Nothing waits in an event loop of its own, so the window stays live
// while a request is on the line.
class StationSession : public QObject
{
    Q_OBJECT
public:
    // `portLabel` names the port in messages ("COM3").
    StationSession(SerialLink &port, Exchange &exchange, int station, const QString &portLabel,
                   QObject *parent = nullptr);

    void setTimeoutMs(int ms);
    void setRetries(int retries);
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
    qint64 requestCount() const;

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
    enum class What { Identify, Read, Write };
    // What a queued request asked, to tell its answer by.
    struct Asked
    {
        What what = What::Read;
        RegisterBlock block{RegisterKind::Rrp};
        int registerNumber = 0;
    };

    quint64 enqueueFixed(const Asked &asked, const std::optional<FixedRequest> &fixed);
    quint64 enqueue(const Asked &asked, ExchangeQueue::Request request);
    void onAnswered(quint64 number, const QByteArray &reply);

    Exchange &m_exchange;
    ExchangeQueue *m_queue;
    QHash<quint64, Asked> m_requests;
    int m_station;
    double m_firmware = 0;
};
