#include "station/StationSession.h"

#include "link/RegisterCommand.h"

#include <QTimer>

StationSession::StationSession(SerialLink &port, Exchange &exchange, int station,
                               const QString &portLabel, QObject *parent)
    : QObject(parent), m_port(port), m_exchange(exchange), m_portLabel(portLabel),
      m_station(station)
{
    connect(&m_exchange, &Exchange::blockReceived, this, &StationSession::onReply);
    connect(&m_exchange, &Exchange::frameCompleted, this, &StationSession::onReply);
    connect(&m_exchange, &Exchange::timedOut, this, &StationSession::onTimedOut);
    connect(&m_port, &SerialLink::portLost, this, &StationSession::onPortLost);
}

void StationSession::setTimeoutMs(int ms)
{
    m_exchange.responseTimer().setInterval(ms);
}

quint64 StationSession::identify()
{
    return enqueue({Request::What::Identify,
                    0,
                    {StationFrames::identifyRequest(m_station), 0, 0},
                    {RegisterKind::Rrp},
                    0});
}

quint64 StationSession::readBlock(const RegisterBlock &block)
{
    return enqueue({Request::What::Read, 0,
                    StationFrames::readRequest(m_station, block, AllRegisters, limits()), block,
                    AllRegisters});
}

quint64 StationSession::writeWord(const RegisterBlock &block, int registerNumber, quint16 raw)
{
    return enqueueWrite(block, registerNumber,
                        StationFrames::wordWriteRequest(m_station, block, registerNumber, raw));
}

quint64 StationSession::writeText(int registerNumber, const TextField &text)
{
    return enqueueWrite({RegisterKind::Rtd}, registerNumber,
                        StationFrames::textWriteRequest(m_station, registerNumber, text));
}

quint64 StationSession::writeWholeBlock(const RegisterBlock &block, const QList<quint16> &words)
{
    return enqueueWrite(block, AllRegisters,
                        StationFrames::wholeBlockWriteRequest(m_station, block, words));
}

quint64 StationSession::enqueueWrite(const RegisterBlock &block, int registerNumber,
                                     const std::optional<FixedRequest> &fixed)
{
    // A write that cannot be framed (a text the code page cannot hold) fails as its turn
    // comes, so that its signal still follows those queued before it.
    return enqueue(
        {Request::What::Write, 0, fixed.value_or(FixedRequest{}), block, registerNumber});
}

quint64 StationSession::enqueue(Request request)
{
    request.number = ++m_lastNumber;
    m_queue.push_back(request);
    if (!m_current)
        sendSoon();
    return request.number;
}

bool StationSession::busy() const
{
    return m_current || !m_queue.empty();
}

void StationSession::cancel()
{
    m_queue.clear();
    if (m_current)
        m_cancelled = true;
}

void StationSession::sendSoon()
{
    if (m_sendQueued)
        return;
    m_sendQueued = true;
    // Never from inside the exchange's own signal, which is still reading the reply.
    QTimer::singleShot(0, this, &StationSession::sendNext);
}

void StationSession::sendNext()
{
    m_sendQueued = false;
    if (!m_current) {
        if (m_queue.empty())
            return;
        m_current = m_queue.front();
        m_queue.pop_front();
        m_attempt = 0;
    }
    if (m_cancelled) {
        fail(QStringLiteral("interrupted"), false);
        return;
    }
    if (!m_port.portOpen()) {
        fail(lostText(), true);
        return;
    }
    if (m_current->fixed.frame.isEmpty()) {
        fail(QStringLiteral("the request cannot be framed"), false);
        return;
    }
    ++m_requestCount;
    m_onLine = true;
    const bool sent =
        m_current->what == Request::What::Identify
            ? m_exchange.sendAssembled(m_current->fixed.frame)
            : m_exchange.sendFixedLength(m_current->fixed.frame, m_current->fixed.replyLength,
                                         m_current->fixed.echoedAddresses);
    if (!sent) {
        m_onLine = false;
        fail(lostText(), true);
    }
}

void StationSession::onReply(const QByteArray &reply)
{
    if (!m_onLine)
        return;
    m_onLine = false;
    if (m_current->what == Request::What::Identify && !StationFrames::isIdentification(reply)) {
        attemptFailed(QStringLiteral("reply not understood"));
        return;
    }
    succeed(reply);
}

void StationSession::onTimedOut()
{
    if (!m_onLine)
        return;
    m_onLine = false;
    if (m_exchange.failure() == Exchange::Failure::EchoDiffers)
        attemptFailed(
            QStringLiteral("line fault: the echo of the request differs from what was sent"));
    else
        attemptFailed(
            QStringLiteral("no reply within %1 ms").arg(m_exchange.responseTimer().interval()));
}

void StationSession::onPortLost()
{
    if (!m_current)
        return;
    m_onLine = false;
    m_exchange.responseTimer().stop();
    fail(lostText(), true);
}

void StationSession::attemptFailed(const QString &reason)
{
    if (++m_attempt > m_retries) {
        fail(reason, false);
        return;
    }
    sendSoon();
}

void StationSession::succeed(const QByteArray &reply)
{
    const Request request = *m_current;
    m_current.reset();
    m_cancelled = false;
    switch (request.what) {
    case Request::What::Identify: {
        const Identification id = StationFrames::identification(reply);
        m_firmware = id.firmware;
        emit identified(request.number, id);
        break;
    }
    case Request::What::Read:
        emit blockRead(
            request.number, request.block,
            StationFrames::readValues(request.block, request.registerNumber, limits(), reply));
        break;
    case Request::What::Write:
        emit written(request.number, request.block, request.registerNumber);
        break;
    }
    if (m_current || !m_queue.empty())
        sendSoon();
    else
        emit idle();
}

void StationSession::fail(const QString &reason, bool portLost)
{
    const quint64 number = m_current->number;
    m_current.reset();
    m_cancelled = false;
    m_queue.clear();
    emit failed(number, reason, portLost);
    if (m_queue.empty())
        emit idle();
    else
        sendSoon();
}

QString StationSession::lostText() const
{
    return QStringLiteral("port %1 lost: %2").arg(m_portLabel, m_port.errorString());
}
