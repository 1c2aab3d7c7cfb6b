#pragma once

#include "link/Exchange.h"
#include "link/SerialLink.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

// The core's exchange with requests queued: each is sent when the one before it has ended, as
// soon as its reply is complete, and sent again, up to the retries, when no good reply came
// (silence, a reply its parser refuses, an echo that differs from the request). Each request
// ends in one signal; nothing waits in an event loop of its own. A request that fails, is
// interrupted or finds the port lost drops those queued after it.
class ExchangeQueue : public QObject
{
    Q_OBJECT
public:
    enum class Kind {
        Fixed,     // a reply of a known length, taken whole (every register read and write)
        Assembled, // a reply that ends at its LF (the identification)
        Counted    // exactly `length` bytes, put together chunk by chunk (the display capture)
    };
    // Unframed: a request without a frame (a text the code page cannot hold), never sent.
    enum class Failure { NoReply, NotUnderstood, EchoDiffers, PortLost, Interrupted, Unframed };
    // Whether a complete reply is a good one (its parser accepts it).
    using Accept = std::function<bool(const QByteArray &reply)>;
    using Progress = std::function<void(qint32 receivedBytes)>;
    using StopCheck = std::function<bool()>;
    // Each frame sent (">") and what came back for it ("<"), with a note for a silence.
    using Trace = std::function<void(char direction, QByteArrayView bytes, const QString &note)>;

    struct Request
    {
        Kind kind = Kind::Fixed;
        QByteArray frame;
        int length = 0;          // Fixed and Counted
        int echoedAddresses = 0; // Fixed
        Accept accept;           // none: every complete reply
        Progress progress;       // Counted: each chunk stored
        // Sent the moment the request before it is answered, before that answer is handled,
        // so that the line is busy while the program handles it. Only for what changes nothing
        // at the controller (reads): a stop or a cancel in that answer's handling finds it on
        // the line already.
        bool ahead = false;
    };

    // `portLabel` names the port in messages ("COM3").
    ExchangeQueue(SerialLink &port, Exchange &exchange, const QString &portLabel,
                  QObject *parent = nullptr);

    void setRetries(int retries) { m_retries = retries; }
    // Asked before each request and each retry whether to stop: then it ends as interrupted.
    void setStopCheck(StopCheck check) { m_stopCheck = std::move(check); }

    void setTrace(Trace trace) { m_trace = std::move(trace); }
    // Queues a request and returns its number, which its signal carries.
    quint64 enqueue(Request request);
    // Drops the requests not yet sent. The one on the line still ends in its signal: with its
    // reply if it comes, or as interrupted where it would have been sent again.
    void cancel();
    // Whether a request is on the line or queued.
    bool busy() const { return m_current || !m_queue.empty(); }
    // Requests sent so far, retries included.
    qint64 requestCount() const { return m_requestCount; }
    // Whether anything arrived for the latest request that ended, good or not, over all its
    // attempts: an absent station sends nothing at all, and the echo of one's own request is
    // not the station's.
    bool heardAnything() const { return m_heard; }

signals:
    void answered(quint64 request, const QByteArray &reply);
    // `reason` says why for a person: "no reply within 1000 ms", "reply not understood",
    // "line fault: ...", "port COM3 lost: ...", "interrupted".
    void failed(quint64 request, const QString &reason, ExchangeQueue::Failure why);
    // The queue has run empty, whether its requests succeeded, failed or were dropped.
    void idle();

private:
    struct Queued
    {
        quint64 number;
        Request request;
    };

    // The next request, or the one on the line once more, after the current signal returns.
    void sendSoon();
    // Why `request` would end without being sent (a stop, a lost port, no frame); none when
    // it can go.
    std::optional<Failure> endsUnsent(const Request &request) const;
    // Whether the next queued request goes before the answer of the one just ended.
    bool mayGoAhead() const;
    void sendNext();
    void onReply(const QByteArray &reply);
    void onTimedOut();
    void onPortLost();
    // The attempt ended without a good reply: sent again while retries remain.
    void attemptFailed(const QString &reason, Failure why);
    void end();
    void succeed(const QByteArray &reply);
    void fail(const QString &reason, Failure why);
    QString lostText() const;

    SerialLink &m_port;
    Exchange &m_exchange;
    QString m_portLabel;
    std::deque<Queued> m_queue;
    // The request being sent: its attempts so far, whether one is on the line now.
    std::optional<Queued> m_current;
    int m_attempt = 0;
    bool m_onLine = false;
    bool m_sendQueued = false;
    // Inside a signal of this queue's own, which the exchange may still be emitting from.
    int m_emitting = 0;
    bool m_cancelled = false;
    bool m_heard = false;
    quint64 m_lastNumber = 0;
    int m_retries = 2;
    qint64 m_requestCount = 0;
    StopCheck m_stopCheck;
    Trace m_trace;
};
