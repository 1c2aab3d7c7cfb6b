#include "FakeSerialLink.h"

#include "link/SerialLinkFactory.h"

FakeSerialLink::FakeSerialLink(QObject *parent) : SerialLink(parent) {}

void FakeSerialLink::deliver(const QByteArray &chunk)
{
    if (!m_open)
        return;
    m_waiting.append(chunk);
    bytesArrived();
}

void FakeSerialLink::notifyOther(int commEvent)
{
    setCommEvent(commEvent);
    emit onComm();
}

bool FakeSerialLink::openDevice()
{
    if (!m_refusal.isEmpty()) {
        setErrorString(m_refusal);
        return false;
    }
    m_open = true;
    ++m_openCount;
    return true;
}

QByteArray FakeSerialLink::readWaiting()
{
    QByteArray chunk;
    chunk.swap(m_waiting);
    return chunk;
}

FakeSerialLinks::FakeSerialLinks()
{
    SerialLinkFactory::setMaker([this]() -> std::unique_ptr<SerialLink> {
        auto link = std::make_unique<FakeSerialLink>();
        link->refuseOpen(m_refusal);
        m_made << link.get();
        return link;
    });
}

FakeSerialLinks::~FakeSerialLinks()
{
    SerialLinkFactory::setMaker({});
}
