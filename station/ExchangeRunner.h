#pragma once

#include "link/Exchange.h"
#include "link/SerialLink.h"

#include <QByteArray>
#include <QString>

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

// The core's exchange run one request at a time to its end: sends, waits in an event loop for
// the reply (or the silence time-out, or the port's loss), and sends again, up to the retries,
// when no good reply came. Requests go back to back: the next is sent as soon as a reply is
// complete. A stop asked for (Ctrl+C in the command line, "Cancel" in a window) is noticed
// before each request.
class ExchangeRunner
{
public:
    // Whether a complete reply is a good one (its parser accepts it).
    using Accept = std::function<bool(const QByteArray &reply)>;
    using Progress = std::function<void(qint32 receivedBytes)>;
    using StopCheck = std::function<bool()>;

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
    // A reply that ends at its LF (the identification).
    std::optional<QByteArray> assembled(const QByteArray &frame, const Accept &accept);
    // A reply of exactly `total` bytes put together chunk by chunk (the display capture).
    std::optional<QByteArray> counted(const QByteArray &frame, qint32 total, const Accept &accept,
                                      const Progress &progress = {});

    // The silence time-out and retries for the requests to come.
    void setTimeoutMs(int ms);
    void setRetries(int retries) { m_retries = retries; }
    // Asked before each request whether the requests to come are to stop.
    void setStopCheck(StopCheck check) { m_stopCheck = std::move(check); }
    // Whether a stop ends the requests to come (it does unless told otherwise): a restore reads
    // back the block an interruption cut, so as to say truly what reached the controller. A
    // second Ctrl+C still ends the program at once.
    void setInterruptible(bool interruptible) { m_interruptible = interruptible; }

    // Requests sent so far, retries included.
    qint64 requestCount() const { return m_requestCount; }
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
    enum class Kind { Fixed, Assembled, Counted };
    std::optional<QByteArray> run(Kind kind, const QByteArray &frame, int length, int echoes,
                                  const Accept &accept, const Progress &progress);
    std::optional<QByteArray> once(Kind kind, const QByteArray &frame, int length, int echoes,
                                   const Progress &progress);

    // One line of the trace: the time, `direction` (">" sent, "<" received), the bytes in
    // hexadecimal and as text, and `note`.
    void trace(char direction, QByteArrayView bytes, const QString &note = {});

    LinkOptions m_options;
    std::unique_ptr<SerialLink> m_port;
    std::unique_ptr<Exchange> m_exchange;
    int m_timeoutMs;
    int m_retries;
    qint64 m_requestCount = 0;
    QString m_error;
    bool m_lost = false;
    bool m_interrupted = false;
    bool m_interruptible = true;
    StopCheck m_stopCheck;
    bool m_heard = false;
};
