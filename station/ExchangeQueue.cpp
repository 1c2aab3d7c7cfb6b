#include "station/ExchangeQueue.h"

#include <QTimer>

ExchangeQueue::ExchangeQueue(SerialLink &port, Exchange &exchange, const QString &portLabel,
                             QObject *parent)
    : QObject(parent), m_port(port), m_exchange(exchange), m_portLabel(portLabel)
{
    connect(&m_exchange, &Exchange::blockReceived, this, &ExchangeQueue::onReply);
    connect(&m_exchange, &Exchange::frameCompleted, this, &ExchangeQueue::onReply);
    connect(&m_exchange, &Exchange::timedOut, this, &ExchangeQueue::onTimedOut);
    connect(&m_exchange, &Exchange::chunkStored, this, [this](qint32 count) {
        if (!m_onLine)
            return;
        m_heard = true;
        if (m_current->request.progress)
            m_current->request.progress(count);
    });
    connect(&m_port, &SerialLink::portLost, this, &ExchangeQueue::onPortLost);
}

quint64 ExchangeQueue::enqueue(Request request)
{
    const quint64 number = ++m_lastNumber;
    m_queue.push_back({number, std::move(request)});
    // Sent at once when the line is free, as a request waited for is: a turn of the event
    // loop between the port's opening and the first request would let the port take bytes
    // still arriving for the program before as its own notification.
    if (!m_current && !m_sendQueued && m_emitting == 0)
        sendNext();
    else if (!m_current)
        sendSoon();
    return number;
}

void ExchangeQueue::cancel()
{
    m_queue.clear();
    if (m_current)
        m_cancelled = true;
}

void ExchangeQueue::sendSoon()
{
    if (m_sendQueued)
        return;
    m_sendQueued = true;
    // Never from inside the exchange's own signal, which is still reading the reply.
    QTimer::singleShot(0, this, &ExchangeQueue::sendNext);
}

void ExchangeQueue::sendNext()
{
    m_sendQueued = false;
    if (!m_current) {
        // Only a cancel empties the queue while a send is due: it has run empty now.
        if (m_queue.empty()) {
            emit idle();
            return;
        }
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
        m_attempt = 0;
        m_heard = false;
    }
    const Request &request = m_current->request;
    if (const std::optional<Failure> why = endsUnsent(request)) {
        fail(*why == Failure::Interrupted ? QStringLiteral("interrupted")
             : *why == Failure::PortLost  ? lostText()
                                          : QStringLiteral("the request cannot be framed"),
             *why);
        return;
    }
    ++m_requestCount;
    m_onLine = true;
    if (m_trace)
        m_trace('>', request.frame, {});
    bool sent = false;
    switch (request.kind) {
    case Kind::Fixed:
        sent = m_exchange.sendFixedLength(request.frame, request.length, request.echoedAddresses);
        break;
    case Kind::Assembled:
        sent = m_exchange.sendAssembled(request.frame);
        break;
    case Kind::Counted:
        sent = m_exchange.sendCounted(request.frame, request.length);
        break;
    }
    // A write the device refused has closed the port, and the port's loss has ended the
    // request already.
    if (!sent) {
        m_onLine = false;
        if (m_current)
            fail(lostText(), Failure::PortLost);
    }
}

void ExchangeQueue::onReply(const QByteArray &reply)
{
    if (!m_onLine)
        return;
    if (m_trace)
        m_trace('<', reply, {});
    end();
    if (m_current->request.accept && !m_current->request.accept(reply)) {
        attemptFailed(QStringLiteral("reply not understood"), Failure::NotUnderstood);
        return;
    }
    succeed(reply);
}

void ExchangeQueue::onTimedOut()
{
    if (!m_onLine)
        return;
    if (m_trace)
        // What had come when the silence ended it: the part put together and what waits.
        m_trace(
            '<',
            (m_current->request.kind == Kind::Fixed ? QByteArray()
                                                    : m_exchange.assembler().frame()) +
                m_port.peekInput(m_port.inBufferCount()),
            QStringLiteral("(no reply within %1 ms)").arg(m_exchange.responseTimer().interval()));
    end();
    if (m_exchange.failure() == Exchange::Failure::EchoDiffers)
        attemptFailed(
            QStringLiteral("line fault: the echo of the request differs from what was sent"),
            Failure::EchoDiffers);
    else
        attemptFailed(
            QStringLiteral("no reply within %1 ms").arg(m_exchange.responseTimer().interval()),
            Failure::NoReply);
}

void ExchangeQueue::onPortLost()
{
    if (!m_current)
        return;
    m_onLine = false;
    m_exchange.responseTimer().stop();
    fail(lostText(), Failure::PortLost);
}

void ExchangeQueue::end()
{
    m_onLine = false;
    // The echo of the request is not the station's: an absent station behind an echoing
    // adapter is still absent.
    m_heard = m_heard || m_exchange.heardSinceSend();
}

void ExchangeQueue::attemptFailed(const QString &reason, Failure why)
{
    if (++m_attempt > m_retries) {
        fail(reason, why);
        return;
    }
    sendSoon();
}

std::optional<ExchangeQueue::Failure> ExchangeQueue::endsUnsent(const Request &request) const
{
    if (m_cancelled || (m_stopCheck && m_stopCheck()))
        return Failure::Interrupted;
    if (!m_port.portOpen())
        return Failure::PortLost;
    if (request.frame.isEmpty())
        return Failure::Unframed;
    return std::nullopt;
}

bool ExchangeQueue::mayGoAhead() const
{
    // A request that would end at once keeps its turn, so that each request still ends after
    // the one before it.
    return !m_queue.empty() && m_queue.front().request.ahead && !m_sendQueued &&
           !endsUnsent(m_queue.front().request);
}

void ExchangeQueue::succeed(const QByteArray &reply)
{
    const quint64 number = m_current->number;
    m_current.reset();
    m_cancelled = false;
    m_heard = true;
    // From inside the exchange's signal, which has taken the whole reply and does nothing more.
    const bool wentAhead = mayGoAhead();
    if (wentAhead)
        sendNext();
    ++m_emitting;
    emit answered(number, reply);
    --m_emitting;
    if (wentAhead)
        return;
    if (m_current || !m_queue.empty())
        sendSoon();
    else
        emit idle();
}

void ExchangeQueue::fail(const QString &reason, Failure why)
{
    const quint64 number = m_current->number;
    m_current.reset();
    m_cancelled = false;
    m_queue.clear();
    ++m_emitting;
    emit failed(number, reason, why);
    --m_emitting;
    if (m_queue.empty())
        emit idle();
    else
        sendSoon();
}

QString ExchangeQueue::lostText() const
{
    return QStringLiteral("port %1 lost: %2").arg(m_portLabel, m_port.errorString());
}
