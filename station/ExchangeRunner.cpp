#include "station/ExchangeRunner.h"

#include "link/SerialLinkFactory.h"

#include <QCoreApplication>
#include <QTime>

namespace {
// Large enough for the display capture, the longest reply, to wait whole in the port.
constexpr int InBufferBytes = 128 * 1024;
} // namespace

void ExchangeRunner::trace(char direction, QByteArrayView bytes, const QString &note)
{
    QString text = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) +
                   QLatin1Char(' ') + QLatin1Char(direction);
    if (!bytes.isEmpty()) {
        QString shown;
        shown.reserve(bytes.size());
        for (const char byte : bytes)
            shown += byte >= 0x20 && byte < 0x7f ? QLatin1Char(byte) : QLatin1Char('.');
        text += QLatin1Char(' ') + QString::fromLatin1(bytes.toByteArray().toHex(' ')) +
                QStringLiteral(" | ") + shown;
    }
    if (!note.isEmpty())
        text += QLatin1Char(' ') + note;
    m_options.trace(text);
}

QString LinkOptions::portLabel() const
{
    return deviceName.isEmpty() ? QStringLiteral("COM%1").arg(portNumber) : deviceName;
}

ExchangeRunner::ExchangeRunner(const LinkOptions &options)
    : m_options(options), m_timeoutMs(options.timeoutMs), m_retries(options.retries)
{}

ExchangeRunner::~ExchangeRunner()
{
    m_queue.reset();
    m_exchange.reset();
    if (m_port)
        m_port->setPortOpen(false);
}

bool ExchangeRunner::open()
{
    // A port opened again after it was lost starts afresh.
    m_lost = false;
    m_queue.reset();
    m_port = SerialLinkFactory::create();
    m_port->setCommPort(m_options.portNumber);
    m_port->setDeviceName(m_options.deviceName);
    m_port->setSettings(m_options.settings);
    m_port->setInputMode(SerialLink::InputMode::Binary);
    m_port->setInBufferSize(InBufferBytes);
    m_exchange = std::make_unique<Exchange>(*m_port);
    m_exchange->responseTimer().setInterval(m_timeoutMs);
    m_queue = std::make_unique<ExchangeQueue>(*m_port, *m_exchange, m_options.portLabel());
    m_queue->setRetries(m_retries);
    m_queue->setStopCheck([this] { return m_interruptible && m_stopCheck && m_stopCheck(); });
    QObject::connect(m_queue.get(), &ExchangeQueue::answered, m_queue.get(),
                     [this](quint64, const QByteArray &bytes) {
                         m_reply = bytes;
                         m_ended = true;
                     });
    QObject::connect(m_queue.get(), &ExchangeQueue::failed, m_queue.get(),
                     [this](quint64, const QString &reason, ExchangeQueue::Failure why) {
                         m_error = reason;
                         m_lost = m_lost || why == ExchangeQueue::Failure::PortLost;
                         m_interrupted =
                             m_interrupted || why == ExchangeQueue::Failure::Interrupted;
                         m_ended = true;
                     });
    if (m_options.trace)
        m_queue->setTrace([this](char direction, QByteArrayView bytes, const QString &note) {
            trace(direction, bytes, note);
        });
    if (m_port->setPortOpen(true))
        return true;
    m_error = QStringLiteral("port %1 does not open: %2")
                  .arg(m_options.portLabel(), m_port->errorString());
    return false;
}

void ExchangeRunner::setTimeoutMs(int ms)
{
    m_timeoutMs = ms;
    if (m_exchange)
        m_exchange->responseTimer().setInterval(ms);
}

void ExchangeRunner::setRetries(int retries)
{
    m_retries = retries;
    if (m_queue)
        m_queue->setRetries(retries);
}

std::optional<QByteArray> ExchangeRunner::fixedLength(const QByteArray &frame, int replyLength,
                                                      int echoedAddresses)
{
    return once({ExchangeQueue::Kind::Fixed, frame, replyLength, echoedAddresses, {}, {}});
}

std::optional<QByteArray> ExchangeRunner::assembled(const QByteArray &frame, const Accept &accept)
{
    return once({ExchangeQueue::Kind::Assembled, frame, 0, 0, accept, {}});
}

std::optional<QByteArray> ExchangeRunner::counted(const QByteArray &frame, qint32 total,
                                                  const Accept &accept, const Progress &progress)
{
    return once({ExchangeQueue::Kind::Counted, frame, total, 0, accept, progress});
}

std::optional<QByteArray> ExchangeRunner::once(ExchangeQueue::Request request)
{
    if (!m_queue) {
        m_lost = true;
        m_error = QStringLiteral("port %1 lost: ").arg(m_options.portLabel());
        return std::nullopt;
    }
    // One request at a time: whatever the queue ends is this one, perhaps before enqueue()
    // returns (a stop asked for, a port already lost).
    m_reply.reset();
    m_ended = false;
    m_queue->enqueue(std::move(request));
    // Each round of the loop returns once it has handled what woke it, so that the end of a
    // request needs no wake-up of its own to end the wait.
    while (!m_ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_heard = m_queue->heardAnything();
    return std::exchange(m_reply, std::nullopt);
}
