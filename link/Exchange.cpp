#include "link/Exchange.h"

#include "link/Frame.h"

#include <algorithm>

namespace {
// STX, three station digits, three command letters.
constexpr qsizetype OwnHeaderLength = 7;
// Where address i sits in a request (after its ","), and where a reply echoes it.
constexpr qsizetype requestAddressOffset(int i)
{
    return 8 + 5 * qsizetype(i);
}
constexpr qsizetype replyAddressOffset(int i)
{
    return 11 + 5 * qsizetype(i);
}
constexpr qsizetype AddressWidth = 4;

// The first byte at which a reply must differ from `request`: a reply shares the request's
// STX, station and letters, and then goes on ",OK," or ",NG,", which a request may follow for
// a byte (its "," before the first field) but not further. A request that went on like that
// to the end would have to be matched whole.
qsizetype firstTellingByte(QByteArrayView request)
{
    static constexpr QByteArrayView ReplyGoesOn[] = {",", "ON", "KG", ","};
    qsizetype at = OwnHeaderLength;
    for (const QByteArrayView possible : ReplyGoesOn) {
        if (at >= request.size() || !possible.contains(request[at]))
            break;
        ++at;
    }
    return std::min(at, request.size() - 1);
}
} // namespace

Exchange::Exchange(SerialLink &port, QObject *parent) : QObject(parent), m_port(port), m_timer(this)
{
    connect(&m_port, &SerialLink::onComm, this, &Exchange::takeReceived);
    connect(&m_port, &SerialLink::partialArrival, this, &Exchange::onPartialArrival);
    // Nothing more can arrive on a lost port; its loss is reported, not a time-out.
    connect(&m_port, &SerialLink::portLost, this, [this] {
        m_timer.stop();
        m_waiting = false;
    });
    connect(&m_timer, &QTimer::timeout, this, &Exchange::onTimeout);
}

bool Exchange::sendFixedLength(const QByteArray &frame, int replyLength, int echoedAddresses)
{
    if (!m_port.portOpen())
        return false;
    m_mode = Mode::FixedLength;
    m_replyLength = replyLength;
    m_echoedAddresses = echoedAddresses;
    return send(frame, replyLength);
}

bool Exchange::sendAssembled(const QByteArray &frame, qsizetype ceiling)
{
    if (!m_port.portOpen())
        return false;
    m_mode = Mode::Assembly;
    m_ceiling = ceiling;
    // The frame of an earlier reply is no part of this one: bytes before this reply's STX
    // would otherwise be added to it.
    m_assembler.drop();
    m_assembler.expect(ReplyAssembler::Variant::Plain);
    return send(frame, 1);
}

bool Exchange::sendCounted(const QByteArray &frame, qint32 exactTotal)
{
    m_assembler.drop();
    m_assembler.expect(ReplyAssembler::Variant::Counted, exactTotal);
    if (!m_port.portOpen())
        return false;
    m_mode = Mode::Assembly;
    m_ceiling = exactTotal;
    return send(frame, 1);
}

bool Exchange::sendStreamed(const QByteArray &frame, qint64 ceiling)
{
    if (!m_port.portOpen())
        return false;
    m_mode = Mode::Streamed;
    m_ceiling = ceiling;
    m_streamedBytes = 0;
    m_streamHead.clear();
    return send(frame, 1);
}

void Exchange::finish()
{
    m_timer.stop();
    m_waiting = false;
}

bool Exchange::send(const QByteArray &frame, int threshold)
{
    m_request = frame;
    m_port.clearInBuffer();
    m_waiting = true;
    m_failed = false;
    m_failure = Failure::None;
    m_heard = false;
    m_echoUndecided = frame.size() > OwnHeaderLength;
    m_echoDropped = 0;
    m_firstTellingByte = firstTellingByte(frame);
    m_port.setRThreshold(threshold);
    // Written first, so that the bytes are on their way while the time-out is set up.
    m_port.setOutput(frame);
    if (!m_port.portOpen()) {
        // The write failed and the port is gone: that is reported, not a time-out.
        m_waiting = false;
        return false;
    }
    // A serial port's reply is read from the event loop, after this returns; a port that
    // answers inside the write may already have ended the exchange.
    if (m_waiting)
        m_timer.arm();
    return true;
}

bool Exchange::mayBeOwnReply(QByteArrayView head) const
{
    if (head.isEmpty() || head.front() != Frame::STX || m_request.size() < OwnHeaderLength)
        return false;
    const qsizetype known = std::min(head.size(), OwnHeaderLength);
    // A head that stops before a field cannot contradict it.
    const auto matches = [&](qsizetype from, QByteArrayView expected) {
        if (known <= from)
            return true;
        const qsizetype n = std::min(known - from, expected.size());
        return head.sliced(from, n) == expected.first(n);
    };
    return matches(1, QByteArrayView(m_request).sliced(1, 3)) &&
           matches(4, QByteArrayView(m_request).sliced(4, 3));
}

bool Exchange::isOwnReply(QByteArrayView reply) const
{
    return reply.size() >= OwnHeaderLength && mayBeOwnReply(reply);
}

bool Exchange::isWholeFixedLengthReply(QByteArrayView block) const
{
    return block.size() >= m_replyLength && isOwnReply(block) &&
           block.sliced(m_replyLength - Frame::TrailerLength, Frame::TrailerLength) ==
               QByteArrayView("\x03\r\n") &&
           echoesAddresses(block.first(m_replyLength - Frame::TrailerLength), m_echoedAddresses);
}

bool Exchange::echoesAddresses(QByteArrayView reply, int count) const
{
    for (int i = 0; i < count; ++i) {
        const qsizetype at = replyAddressOffset(i);
        if (at + AddressWidth > reply.size() ||
            requestAddressOffset(i) + AddressWidth > m_request.size() ||
            reply.sliced(at, AddressWidth) !=
                QByteArrayView(m_request).sliced(requestAddressOffset(i), AddressWidth))
            return false;
    }
    return true;
}

bool Exchange::heardSinceSend() const
{
    // Bytes held while they may still be the echo may as well be the reply's beginning.
    return m_heard || (m_waiting && m_echoUndecided && m_port.inBufferCount() > 0);
}

bool Exchange::passEcho()
{
    if (!m_echoUndecided) {
        m_heard = m_heard || m_port.inBufferCount() > 0;
        return m_port.inBufferCount() > 0;
    }
    const QByteArrayView rest = QByteArrayView(m_request).sliced(m_echoDropped);
    const QByteArray head = m_port.peekInput(rest.size());
    const qsizetype same =
        std::mismatch(head.begin(), head.end(), rest.begin(), rest.end()).first - head.begin();
    // The first byte that differs from the request, or the first still to come.
    const qsizetype at = m_echoDropped + same;
    if (same < head.size()) {
        m_echoUndecided = false;
        if (at <= m_firstTellingByte) {
            // The reply itself, or whatever else arrived: this request has no echo.
            m_heard = true;
            return true;
        }
        m_port.clearInBuffer();
        fail(Failure::EchoDiffers);
        return false;
    }
    // As yet the reply's beginning as much as the echo's: held until the next bytes tell.
    if (at <= m_firstTellingByte)
        return false;
    m_port.skipInput(head.size());
    m_echoDropped = at;
    if (m_echoDropped < m_request.size())
        return false;
    m_echoUndecided = false;
    // The controller answers after the echo: its silence counts from here.
    if (m_timer.isActive())
        m_timer.arm();
    if (m_port.inBufferCount() == 0)
        return false;
    m_heard = true;
    return true;
}

void Exchange::takeReceived()
{
    if (m_port.commEvent() != SerialLink::ComEvReceive)
        return;
    // Nothing is asked: whatever a device sends now answers nothing.
    if (!m_waiting) {
        m_port.input();
        return;
    }
    if (!passEcho())
        return;
    // A fixed-length reply is taken whole: after an echo, what waits may still fall short.
    if (m_mode == Mode::FixedLength && m_port.inBufferCount() < m_replyLength)
        return;
    const QByteArray chunk = m_port.input();
    switch (m_mode) {
    case Mode::FixedLength:
        // A reply that is not whole, or not ours, is dropped and re-arms nothing.
        if (!isWholeFixedLengthReply(chunk))
            return;
        m_timer.stop();
        m_waiting = false;
        emit blockReceived(chunk.first(m_replyLength));
        return;
    case Mode::Streamed:
        takeStreamed(chunk);
        return;
    case Mode::Assembly:
        takeAssembled(chunk);
        return;
    }
}

void Exchange::takeAssembled(const QByteArray &chunk)
{
    const bool complete = m_assembler.take(chunk);
    // The count starts afresh with each request, the frame only with an STX: a frame left
    // from an earlier request grows with what follows, and is held, so both stay within it.
    const qint64 held = std::max<qint64>(m_assembler.count(), m_assembler.frame().size());
    if (held > m_ceiling) {
        fail(Failure::Ceiling);
        return;
    }
    if (!m_assembler.startedSinceExpect())
        return;
    if (!mayBeOwnReply(m_assembler.frame())) {
        // Another station's frame, or a reply to another command: forgotten, so that the
        // next STX may begin this window's reply.
        m_assembler.drop();
        return;
    }
    emit chunkStored(m_assembler.count());
    if (complete && isOwnReply(m_assembler.frame())) {
        m_timer.stop();
        m_waiting = false;
        emit frameCompleted(m_assembler.frame());
    } else {
        m_timer.restartOnByte();
    }
}

void Exchange::takeStreamed(const QByteArray &chunk)
{
    m_streamedBytes += chunk.size();
    if (m_streamedBytes > m_ceiling) {
        fail(Failure::Ceiling);
        return;
    }
    if (m_streamHead.isEmpty()) {
        if (!chunk.isEmpty() && chunk.front() == Frame::STX)
            m_streamHead = chunk.first(std::min(chunk.size(), OwnHeaderLength));
    } else if (m_streamHead.size() < OwnHeaderLength) {
        m_streamHead += chunk.first(std::min(chunk.size(), OwnHeaderLength - m_streamHead.size()));
    }
    if (mayBeOwnReply(m_streamHead))
        m_timer.restartOnByte();
    emit chunkReceived(chunk);
}

void Exchange::onPartialArrival()
{
    if (!m_waiting)
        return;
    passEcho();
    // Fewer bytes than a fixed-length reply wait: they re-arm the time-out only when they
    // begin this window's reply.
    if (m_waiting && m_timer.isActive() && mayBeOwnReply(m_port.peekInput(OwnHeaderLength)))
        m_timer.restartOnByte();
}

void Exchange::onTimeout()
{
    m_failed = true;
    m_failure = Failure::Silence;
    emit timedOut();
}

void Exchange::fail(Failure why)
{
    m_timer.stop();
    m_waiting = false;
    m_assembler.drop();
    m_streamHead.clear();
    if (m_failed)
        return;
    m_failed = true;
    m_failure = why;
    emit timedOut();
}
