/*
 * Turns calls for register reads and writes into frames, queues them and turns the replies back
 * into signals. What a request asked is kept in m_requests under the number the queue gave it;
 * when the queue answers with that number, onAnswered takes the entry out and decodes the raw
 * reply by it. The firmware read from an identification stays in m_firmware and decides the limits
 * for the block reads framed after it, so the firmware should be known before a block is read.
 */
#include "station/StationSession.h"

#include "link/RegisterCommand.h"

// The queue is a child of the session and goes with it. The exchange is held by reference, so it
// must outlive the session.
StationSession::StationSession(SerialLink &port, Exchange &exchange, int station,
                               const QString &portLabel, QObject *parent)
    : QObject(parent), m_exchange(exchange),
      m_queue(new ExchangeQueue(port, exchange, portLabel, this)), m_station(station)
{
    connect(m_queue, &ExchangeQueue::answered, this, &StationSession::onAnswered);
    connect(m_queue, &ExchangeQueue::failed, this,
            [this](quint64 number, const QString &reason, ExchangeQueue::Failure why) {
                // The entry goes before the signal, so a slot connected to failed() no longer
                // finds the request in the table.
                m_requests.remove(number);
                emit failed(number, reason, why == ExchangeQueue::Failure::PortLost);
            });
    connect(m_queue, &ExchangeQueue::idle, this, [this] {
        // What a failure or a cancel dropped is never answered.
        m_requests.clear();
        // Emitted after the table is emptied: a slot that queues its next request from here would
        // otherwise lose the new entry.
        emit idle();
    });
}

void StationSession::setTimeoutMs(int ms)
{
    m_exchange.responseTimer().setInterval(ms);
}

quint64 StationSession::identify()
{
    // The block only fills the field; onAnswered does not look at it for an identification.
    return enqueue({What::Identify, {RegisterKind::Rrp}, 0},
                   {ExchangeQueue::Kind::Assembled,
                    StationFrames::identifyRequest(m_station),
                    0,
                    0,
                    &StationFrames::isIdentification,
                    {}});
}

quint64 StationSession::readBlock(const RegisterBlock &block)
{
    // The frame is built at once, with the firmware known now, not when its turn comes.
    return enqueueFixed({What::Read, block, AllRegisters},
                        StationFrames::readRequest(m_station, block, AllRegisters, limits()));
}

quint64 StationSession::writeWord(const RegisterBlock &block, int registerNumber, quint16 raw)
{
    return enqueueFixed({What::Write, block, registerNumber},
                        StationFrames::wordWriteRequest(m_station, block, registerNumber, raw));
}

quint64 StationSession::writeText(int registerNumber, const TextField &text)
{
    return enqueueFixed({What::Write, {RegisterKind::Rtd}, registerNumber},
                        StationFrames::textWriteRequest(m_station, registerNumber, text));
}

quint64 StationSession::writeWholeBlock(const RegisterBlock &block, const QList<quint16> &words)
{
    return enqueueFixed({What::Write, block, AllRegisters},
                        StationFrames::wholeBlockWriteRequest(m_station, block, words));
}

quint64 StationSession::enqueueFixed(const Asked &asked, const std::optional<FixedRequest> &fixed)
{
    // A request that cannot be framed fails as its turn comes, so that its signal still
    // follows those queued before it.
    const FixedRequest request = fixed.value_or(FixedRequest{});
    return enqueue(asked, {ExchangeQueue::Kind::Fixed,
                           request.frame,
                           request.replyLength,
                           request.echoedAddresses,
                           {},
                           {}});
}

quint64 StationSession::enqueue(const Asked &asked, ExchangeQueue::Request request)
{
    // The number exists only once the queue has taken the request, so the entry can be made no
    // earlier.
    const quint64 number = m_queue->enqueue(std::move(request));
    m_requests.insert(number, asked);
    return number;
}

void StationSession::cancel()
{
    m_queue->cancel();
}

bool StationSession::busy() const
{
    return m_queue->busy();
}

qint64 StationSession::requestCount() const
{
    return m_queue->requestCount();
}

void StationSession::setRetries(int retries)
{
    m_queue->setRetries(retries);
}

void StationSession::onAnswered(quint64 number, const QByteArray &reply)
{
    // take() also removes the entry. For an unknown number it would yield a default Asked, which
    // counts as a read.
    const Asked asked = m_requests.take(number);
    switch (asked.what) {
    case What::Identify: {
        const Identification id = StationFrames::identification(reply);
        // Stored before the signal, so a slot that reads a block from identified() already gets
        // the new limits.
        m_firmware = id.firmware;
        emit identified(number, id);
        break;
    }
    case What::Read:
        emit blockRead(
            number, asked.block,
            StationFrames::readValues(asked.block, asked.registerNumber, limits(), reply));
        break;
    case What::Write:
        emit written(number, asked.block, asked.registerNumber);
        break;
    }
}
