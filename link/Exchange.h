#pragma once

#include "link/ReplyAssembler.h"
#include "link/ResponseTimer.h"
#include "link/SerialLink.h"

#include <QByteArray>
#include <QObject>

#include <optional>

// One request and its reply, the same way in every window: arm the time-out, set the receive
// threshold, write the frame; then either take the reply whole once it has arrived
// (fixed-length) or put it together chunk by chunk (assembly). Requests are not queued: a new
// send replaces the rules the next notification is read under.
//
// The time-out measures silence on the line: while a fixed-length reply is still short of its
// length, every chunk re-arms it, so long replies at slow baud rates arrive in time while a
// reply that never starts, or stops part-way, still ends in one time-out.
class Exchange : public QObject
{
    Q_OBJECT
public:
    enum class Mode { FixedLength, Assembly };

    // The exchange lives as long as `port`, normally both children of the same window.
    explicit Exchange(SerialLink &port, QObject *parent = nullptr);

    ResponseTimer &responseTimer() { return m_timer; }
    const ReplyAssembler &assembler() const { return m_assembler; }

    // Each returns false, sending nothing, when the port is not open.
    bool sendFixedLength(const QByteArray &frame, int replyLength);
    bool sendAssembled(const QByteArray &frame);
    // The count restarts at 0 even when nothing can be sent.
    bool sendCounted(const QByteArray &frame, std::optional<qint32> exactTotal = std::nullopt);

signals:
    // Fixed-length mode: every byte waiting once the reply length was reached.
    void blockReceived(const QByteArray &block);
    // Assembly mode: after each chunk is stored.
    void chunkStored(qint32 receivedCount);
    // Assembly mode: the whole frame, STX to LF.
    void frameCompleted(const QByteArray &frame);
    // No reply, or a fixed-length reply that stopped short, for 1000 ms.
    void timedOut();

private:
    bool send(const QByteArray &frame, int threshold);
    void onComm();
    void onPartialArrival();

    SerialLink &m_port;
    ResponseTimer m_timer;
    ReplyAssembler m_assembler;
    Mode m_mode = Mode::FixedLength;
};
