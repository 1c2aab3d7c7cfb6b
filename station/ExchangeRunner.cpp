#include "station/ExchangeRunner.h"

#include "link/SerialLinkFactory.h"

#include <QCoreApplication>
#include <QTime>

#include <algorithm>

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
    m_ended.clear();
    QObject::connect(m_queue.get(), &ExchangeQueue::answered, m_queue.get(),
                     [this](quint64 request, const QByteArray &bytes) {
                         m_ended.push_back({request, true, bytes, true});
                     });
    QObject::connect(m_queue.get(), &ExchangeQueue::failed, m_queue.get(),
                     [this](quint64 request, const QString &reason, ExchangeQueue::Failure why) {
                         m_error = reason;
                         m_lost = m_lost || why == ExchangeQueue::Failure::PortLost;
                         m_interrupted =
                             m_interrupted || why == ExchangeQueue::Failure::Interrupted;
                         m_ended.push_back({request, false, {}, m_queue->heardAnything()});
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

quint64 ExchangeRunner::queueFixedRead(const QByteArray &frame, int replyLength,
                                       int echoedAddresses)
{
    if (!m_queue)
        return 0;
    return m_queue->enqueue(
        {ExchangeQueue::Kind::Fixed, frame, replyLength, echoedAddresses, {}, {}, true});
}

std::optional<QByteArray> ExchangeRunner::once(ExchangeQueue::Request request)
{
    // Whatever the queue ends may end before enqueue() returns (a stop asked for, a port
    // already lost).
    return waitFor(m_queue ? m_queue->enqueue(std::move(request)) : 0);
}

std::optional<QByteArray> ExchangeRunner::waitFor(quint64 request)
{
    if (!m_queue) {
        m_lost = true;
        m_error = QStringLiteral("port %1 lost: ").arg(m_options.portLabel());
        return std::nullopt;
    }
    // Each round of the loop returns once it has handled what woke it, so that the end of a
    // request needs no wake-up of its own to end the wait. A request dropped after an earlier
    // one failed never ends: the queue runs idle instead, and the earlier failure says why.
    const auto ended = [&] {
        return std::find_if(m_ended.begin(), m_ended.end(),
                            [&](const Ended &e) { return e.request == request; });
    };
    while (ended() == m_ended.end() && m_queue->busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const auto it = ended();
    if (it == m_ended.end()) {
        m_heard = m_queue->heardAnything();
        return std::nullopt;
    }
    m_heard = it->heard;
    const bool answered = it->answered;
    QByteArray reply = std::move(it->reply);
    // Those before it are answers nobody waits for any more.
    m_ended.erase(m_ended.begin(), std::next(it));
    if (!answered)
        return std::nullopt;
    return reply;
}

void ExchangeRunner::settle()
{
    if (!m_queue)
        return;
    // How the request on the line ends is nobody's answer: a retry the cancel turns into an
    // interruption is not the user's. A port lost meanwhile is lost all the same.
    const QString error = m_error;
    const bool interrupted = m_interrupted;
    m_queue->cancel();
    while (m_queue->busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_ended.clear();
    m_error = m_lost ? m_error : error;
    m_interrupted = interrupted;
}
