#include "link/Exchange.h"

Exchange::Exchange(SerialLink &port, QObject *parent) : QObject(parent), m_port(port), m_timer(this)
{
    connect(&m_port, &SerialLink::onComm, this, &Exchange::onComm);
    connect(&m_port, &SerialLink::partialArrival, this, &Exchange::onPartialArrival);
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

bool Exchange::send(const QByteArray &frame, int threshold)
{
    m_timer.start();
    m_port.setRThreshold(threshold);
    m_port.setOutput(frame);
    return true;
}

void Exchange::onComm()
{
    if (m_port.commEvent() != SerialLink::ComEvReceive)
        return;
    m_timer.stop();
    const QByteArray chunk = m_port.input();
    if (m_mode == Mode::FixedLength) {
        emit blockReceived(chunk);
        return;
    }
    const bool complete = m_assembler.take(chunk);
    emit chunkStored(m_assembler.count());
    if (complete)
        emit frameCompleted(m_assembler.frame());
}

void Exchange::onPartialArrival()
{
    if (m_mode == Mode::FixedLength && m_timer.isActive())
        m_timer.start();
}
