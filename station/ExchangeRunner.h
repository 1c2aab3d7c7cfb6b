#pragma once

#include "link/Exchange.h"
#include "link/SerialLink.h"
#include "station/ExchangeQueue.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Where and how the line is opened, from the common options.
struct LinkOptions
{
    int portNumber = 1;
    // A device path given instead of COMn.
    QString deviceName;
    QString settings = QStringLiteral("115200,N,8,1");
    int timeoutMs = 1000;
    int retries = 2;
    // Where every request and what came back for it go, a line each (--trace); none when empty.
    std::function<void(const QString &line)> trace;

    // "COM3", or the device path as given.
    QString portLabel() const;
};

// The core's exchange run one request at a time to its end, for the command line: each request
// goes to an ExchangeQueue, which sends it, and sends it again, up to the retries, when no good
// reply came, and the runner waits in an event loop until it has ended (reply, silence, or the
// port's loss). Requests go back to back: the next is sent as soon as a reply is complete. A
// stop asked for (Ctrl+C) is noticed before each request.
class ExchangeRunner
{
public:
    // Whether a complete reply is a good one (its parser accepts it).
    using Accept = ExchangeQueue::Accept;
    using Progress = ExchangeQueue::Progress;
    using StopCheck = ExchangeQueue::StopCheck;

    explicit ExchangeRunner(const LinkOptions &options);
    ~ExchangeRunner();
    ExchangeRunner(const ExchangeRunner &) = delete;
    ExchangeRunner &operator=(const ExchangeRunner &) = delete;

    // Opens the port from the factory; false with errorText() saying which port and why.
    bool open();

    // A reply of a known length (every register read and write), which the exchange takes only
    // whole: ETX CR LF at its length and the `echoedAddresses` address fields echoed.
    std::optional<QByteArray> fixedLength(const QByteArray &frame, int replyLength,
                                          int echoedAddresses);
    // Reads of a known length, each queued now and sent the moment the reply before it is
    // complete, so that the line stays busy while the program handles that reply; waitFor()
    // takes each reply in the order queued. A request that ends without a good reply drops
    // those queued after it: the caller stops there.
    quint64 queueFixedRead(const QByteArray &frame, int replyLength, int echoedAddresses);
    std::optional<QByteArray> waitFor(quint64 request);
    // Drops the requests not yet sent and waits until the one on the line has ended: what is
    // asked next is not taken for its reply.
    void settle();
    // A reply that ends at its LF (the identification).
    std::optional<QByteArray> assembled(const QByteArray &frame, const Accept &accept);
    // A reply of exactly `total` bytes put together chunk by chunk (the display capture).
    std::optional<QByteArray> counted(const QByteArray &frame, qint32 total, const Accept &accept,
                                      const Progress &progress = {});

    // The silence time-out and retries for the requests to come.
    void setTimeoutMs(int ms);
    void setRetries(int retries);
    // Asked before each request whether the requests to come are to stop.
    void setStopCheck(StopCheck check) { m_stopCheck = std::move(check); }
    // Whether a stop ends the requests to come (it does unless told otherwise): a restore reads
    // back the block an interruption cut, so as to say truly what reached the controller. A
    // second Ctrl+C still ends the program at once.
    void setInterruptible(bool interruptible) { m_interruptible = interruptible; }

    // Requests sent so far, retries included.
    qint64 requestCount() const { return m_queue ? m_queue->requestCount() : 0; }
    // Why the latest exchange gave nothing: no reply, a reply not understood, the port lost,
    // interrupted.
    QString errorText() const { return m_error; }
    bool portLost() const { return m_lost; }
    bool interrupted() const { return m_interrupted; }
    // Whether anything arrived for the latest request, good or not: an absent station sends
    // nothing at all.
    bool heardAnything() const { return m_heard; }
    const LinkOptions &options() const { return m_options; }

private:
    // One request with its retries: queued, then waited for.
    std::optional<QByteArray> once(ExchangeQueue::Request request);

    // One line of the trace: the time, `direction` (">" sent, "<" received), the bytes in
    // hexadecimal and as text, and `note`.
    void trace(char direction, QByteArrayView bytes, const QString &note = {});

    LinkOptions m_options;
    std::unique_ptr<SerialLink> m_port;
    std::unique_ptr<Exchange> m_exchange;
    std::unique_ptr<ExchangeQueue> m_queue;
    int m_timeoutMs;
    int m_retries;
    QString m_error;
    bool m_lost = false;
    bool m_interrupted = false;
    bool m_interruptible = true;
    StopCheck m_stopCheck;
    bool m_heard = false;
    // What the queue ended each request with, until it is waited for, through one pair of
    // connections made once: at most the request waited for and the one queued behind it.
    struct Ended
    {
        quint64 request;
        bool answered;
        QByteArray reply;
        bool heard;
    };
    std::deque<Ended> m_ended;
};
