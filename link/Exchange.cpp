#include "link/Exchange.h"

#include "link/Frame.h"

Exchange::Exchange(SerialLink &port, QObject *parent) : QObject(parent), m_port(port), m_timer(this)
{
    connect(&m_port, &SerialLink::onComm, this, &Exchange::takeReceived);
    connect(&m_port, &SerialLink::partialArrival, this, &Exchange::onPartialArrival);
    // Nothing more can arrive on a lost port; its loss is reported, not a time-out.
    connect(&m_port, &SerialLink::portLost, &m_timer, &QTimer::stop);
    connect(&m_timer, &QTimer::timeout, this, &Exchange::timedOut);
}

bool Exchange::sendFixedLength(const QByteArray &frame, int replyLength)
{
    if (!m_port.portOpen())
        return false;
    m_mode = Mode::FixedLength;
    return send(frame, replyLength);
}

bool Exchange::sendAssembled(const QByteArray &frame)
{
    if (!m_port.portOpen())
        return false;
    m_mode = Mode::Assembly;
    m_assembler.expect(ReplyAssembler::Variant::Plain);
    return send(frame, 1);
}

bool Exchange::sendCounted(const QByteArray &frame, std::optional<qint32> exactTotal)
{
    m_assembler.expect(ReplyAssembler::Variant::Counted, exactTotal);
    if (!m_port.portOpen())
        return false;
    m_mode = Mode::Assembly;
    return send(frame, 1);
}

bool Exchange::sendStreamed(const QByteArray &frame)
{
    if (!m_port.portOpen())
        return false;
    m_mode = Mode::Streamed;
    return send(frame, 1);
}

bool Exchange::send(const QByteArray &frame, int threshold)
{
    m_station = frame.mid(1, 3);
    m_command = frame.mid(4, 3);
    m_port.clearInBuffer();
    m_timer.start();
    m_port.setRThreshold(threshold);
    m_port.setOutput(frame);
    if (!m_port.portOpen()) {
        // The write failed and the port is gone: that is reported, not a time-out.
        m_timer.stop();
        return false;
    }
    return true;
}

bool Exchange::isOwnReply(QByteArrayView reply) const
{
    if (reply.size() < 7 || reply.front() != Frame::STX || reply.sliced(1, 3) != m_station)
        return false;
    const QByteArrayView letters = reply.sliced(4, 3);
    if (m_commands.isEmpty())
        return letters == m_command;
    for (const QByteArray &command : m_commands) {
        if (letters == command)
            return true;
    }
    return false;
}

void Exchange::takeReceived()
{
    if (m_port.commEvent() != SerialLink::ComEvReceive)
        return;
    const QByteArray chunk = m_port.input();
    switch (m_mode) {
    case Mode::FixedLength:
        if (!isOwnReply(chunk)) {
            if (m_timer.isActive())
                m_timer.start();
            return;
        }
        m_timer.stop();
        emit blockReceived(chunk);
        return;
    case Mode::Streamed:
        if (m_timer.isActive())
            m_timer.start();
        emit chunkReceived(chunk);
        return;
    case Mode::Assembly:
        break;
    }
    const bool complete = m_assembler.take(chunk);
    emit chunkStored(m_assembler.count());
    if (complete && m_assembler.startedSinceExpect() && isOwnReply(m_assembler.frame())) {
        m_timer.stop();
        emit frameCompleted(m_assembler.frame());
    } else if (m_timer.isActive()) {
        m_timer.start();
    }
}

void Exchange::onPartialArrival()
{
    if (m_timer.isActive())
        m_timer.start();
}
