#pragma once

#include "link/ReplyAssembler.h"
#include "link/ResponseTimer.h"
#include "link/SerialLink.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>

#include <optional>

// One request and its reply, the same way in every window: arm the time-out, set the receive
// threshold, write the frame; then either take the reply whole once it has arrived
// (fixed-length), put it together chunk by chunk (assembly), or hand every chunk to the window
// (streamed). Requests are not queued: a new send replaces the rules the next notification is
// read under.
//
// Before a request goes out, whatever still waits in the port is discarded: nothing that
// arrived before the request can answer it, and a reply that stopped short would otherwise
// shift every offset of the next one.
//
// A reply is used only when it is this window's: its first byte is STX, its station digits are
// those of the request and its letters are one of the window's commands. Anything else is
// dropped unseen and the request goes on waiting, so it ends as one without a reply.
//
// The time-out measures silence on the line: until a reply is complete, every chunk re-arms
// it, so long replies at slow baud rates arrive in time while a reply that never starts, or
// stops part-way, still ends in one time-out.
class Exchange : public QObject
{
    Q_OBJECT
public:
    enum class Mode { FixedLength, Assembly, Streamed };

    // The exchange lives as long as `port`, normally both children of the same window.
    explicit Exchange(SerialLink &port, QObject *parent = nullptr);

    ResponseTimer &responseTimer() { return m_timer; }
    const ReplyAssembler &assembler() const { return m_assembler; }

    // The command letters of every request this window sends, a writer's two among them;
    // without them only the letters of the latest request are taken.
    void setCommands(const QByteArrayList &commands) { m_commands = commands; }

    // Each returns false, sending nothing, when the port is not open.
    bool sendFixedLength(const QByteArray &frame, int replyLength);
    bool sendAssembled(const QByteArray &frame);
    // The count restarts at 0 even when nothing can be sent.
    bool sendCounted(const QByteArray &frame, std::optional<qint32> exactTotal = std::nullopt);
    // Threshold 1, every chunk to chunkReceived; the window assembles and calls finish() once
    // its reply is complete, which ends the wait.
    bool sendStreamed(const QByteArray &frame);
    void finish() { m_timer.stop(); }

    // Whether a reply's header is that of a reply to the latest request.
    bool isOwnReply(QByteArrayView reply) const;

signals:
    // Fixed-length mode: every byte waiting once the reply length was reached.
    void blockReceived(const QByteArray &block);
    // Assembly mode: after each chunk is stored.
    void chunkStored(qint32 receivedCount);
    // Assembly mode: the whole frame, STX to LF.
    void frameCompleted(const QByteArray &frame);
    // Streamed mode: each chunk as read.
    void chunkReceived(const QByteArray &chunk);
    // No reply, or a reply that stopped part-way, for 1000 ms.
    void timedOut();

private:
    bool send(const QByteArray &frame, int threshold);
    // The port's notification that the threshold was reached: the bytes go to the mode's reader.
    void takeReceived();
    void onPartialArrival();

    SerialLink &m_port;
    ResponseTimer m_timer;
    ReplyAssembler m_assembler;
    Mode m_mode = Mode::FixedLength;
    QByteArrayList m_commands;
    // Bytes 1 to 6 of the latest request: station digits and command letters.
    QByteArray m_station;
    QByteArray m_command;
};
