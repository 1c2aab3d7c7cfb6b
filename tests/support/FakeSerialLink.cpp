/*
 * Plays a serial port in memory: written bytes are recorded, and bytes a test delivers pass from
 * the line (m_line) into the input buffer (m_waiting), which takes no more than m_capacity. Taking
 * bytes out of the buffer queues the next move from the line. FakeSerialLinks makes
 * SerialLinkFactory hand out these links while it lives.
 */
#include "FakeSerialLink.h"

#include "link/SerialLinkFactory.h"

FakeSerialLink::FakeSerialLink(QObject *parent) : SerialLink(parent) {}

void FakeSerialLink::deliver(const QByteArray &chunk)
{
    if (!m_open)
        return;
    // With a capacity of 4 and a reader that empties the buffer each time, 10 bytes arrive as 4, 4
    // and 2; unread, 6 stay on the line.
    m_line.append(chunk);
    // A chunk larger than the buffer reaches the window in buffer-sized reads, each once the
    // one before it has been taken.
    while (m_open && takeFromLine())
        bytesArrived();
}

void FakeSerialLink::notifyOther(int commEvent)
{
    setCommEvent(commEvent);
    emit onComm();
}

void FakeSerialLink::closeDevice()
{
    m_open = false;
    m_waiting.clear();
    m_line.clear();
}

bool FakeSerialLink::openDevice()
{
    if (!m_refusal.isEmpty()) {
        setErrorString(m_refusal);
        return false;
    }
    m_open = true;
    // Taken at each open, so a buffer size changed later counts from the next one.
    m_capacity = inBufferSize();
    ++m_openCount;
    return true;
}

bool FakeSerialLink::writeBytes(const QByteArray &bytes, QString *reason)
{
    if (!m_writeRefusal.isEmpty()) {
        *reason = m_writeRefusal;
        return false;
    }
    m_written << bytes;
    return true;
}

QByteArray FakeSerialLink::readWaiting()
{
    QByteArray chunk;
    chunk.swap(m_waiting);
    readOnLater();
    return chunk;
}

void FakeSerialLink::skipWaiting(qint64 count)
{
    m_waiting.remove(0, count);
    readOnLater();
}

void FakeSerialLink::readOnLater()
{
    // A real port reads on from the line once its buffer has room, in a later notification.
    if (!m_line.isEmpty()) {
        // By the time this runs, deliver() may have emptied the line or the port may have closed,
        // hence both checks.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_open && takeFromLine())
                    bytesArrived();
            },
            Qt::QueuedConnection);
    }
}

void FakeSerialLink::forgetHistory()
{
    m_written.clear();
    m_line.clear();
}

void FakeSerialLink::discardWaiting()
{
    m_waiting.clear();
    m_line.clear();
}

bool FakeSerialLink::takeFromLine()
{
    const qsizetype room = m_capacity - m_waiting.size();
    if (room <= 0 || m_line.isEmpty())
        return false;
    const qsizetype taken = std::min(room, m_line.size());
    m_waiting.append(m_line.first(taken));
    m_line.remove(0, taken);
    return true;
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
    // The maker captures this object, so it must not stay behind.
    SerialLinkFactory::setMaker({});
}
