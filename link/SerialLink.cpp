/*
 * Wraps the device methods of a subclass in shared rules. Transfers check for an open device
 * first, so a closed port gives empty input, a count of 0 and dropped output. Subclasses report
 * through bytesArrived() and deviceLost(), which emit the signals.
 */
#include "link/SerialLink.h"

#include <limits>

SerialLink::SerialLink(QObject *parent) : QObject(parent) {}

bool SerialLink::setPortOpen(bool open)
{
    if (open == isDeviceOpen())
        return open;
    if (!open) {
        closeDevice();
        return false;
    }
    m_errorString.clear();
    return openDevice() && isDeviceOpen();
}

void SerialLink::setOutput(const QByteArray &bytes)
{
    if (!isDeviceOpen())
        return;
    QString reason;
    if (!writeBytes(bytes, &reason))
        deviceLost(reason);
}

QByteArray SerialLink::input()
{
    return isDeviceOpen() ? readWaiting() : QByteArray();
}

QByteArray SerialLink::peekInput(qint64 maxBytes)
{
    return isDeviceOpen() ? peekWaiting(maxBytes) : QByteArray();
}

void SerialLink::skipInput(qint64 count)
{
    if (isDeviceOpen() && count > 0)
        skipWaiting(count);
}

int SerialLink::inBufferCount() const
{
    if (!isDeviceOpen())
        return 0;
    const qint64 count = waitingCount();
    return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                   : static_cast<int>(count);
}

void SerialLink::clearInBuffer()
{
    if (isDeviceOpen())
        discardWaiting();
}

void SerialLink::bytesArrived()
{
    // A threshold of 0 turns receive notifications off.
    if (m_threshold > 0 && inBufferCount() >= m_threshold) {
        // With a threshold of 8, 7 waiting bytes give partialArrival() and 8 give onComm().
        m_commEvent = ComEvReceive;
        emit onComm();
    } else {
        emit partialArrival();
    }
}

void SerialLink::deviceLost(const QString &reason)
{
    // One failed write can arrive here twice, from setOutput() and from a subclass's error
    // handler; the second finds the port closed, so portLost() is emitted once.
    if (!isDeviceOpen())
        return;
    m_errorString = reason;
    closeDevice();
    emit portLost();
}
