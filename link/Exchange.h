#pragma once

#include "link/ReplyAssembler.h"
#include "link/ResponseTimer.h"
#include "link/SerialLink.h"

#include <QByteArray>
#include <QObject>

// One request and its reply, the same way in every window: arm the time-out, set the receive
// threshold, write the frame; then either take the reply whole once it has arrived
// (fixed-length), put it together chunk by chunk (assembly), or hand every chunk to the window
// (streamed). Requests are not queued: a new send replaces the rules the next notification is
// read under.
//
// Before a request goes out, whatever still waits in the port is discarded: nothing that
// arrived before the request can answer it, and a reply that stopped short would otherwise
// shift every offset of the next one. Bytes that arrive while no request waits (its reply has
// been taken, or it has ended) are read and dropped, so a device that never stops talking
// costs no memory.
//
// A reply is used only when it answers the latest request: its first byte is STX, its station
// digits and command letters are those of the request; a late reply to a writer's other
// command is no answer to its latest one. A fixed-length reply
// must also end in ETX CR LF at its expected length and echo the addresses asked; bytes after
// that end are no part of it. Anything else is dropped unseen and the request goes on waiting,
// so it ends as one without a reply.
//
// The time-out measures silence from this window's reply: until it is complete, every chunk of
// it re-arms the time-out, so long replies at slow baud rates arrive in time, while a reply
// that never starts, stops part-way, or is drowned in another station's traffic still ends in
// one time-out. A reply that arrives after its time-out is still taken.
//
// Each assembled or streamed reply has a ceiling, the most its kind can hold; one byte past it
// ends the request and frees what was held. A request ends in at most one failure.
//
// A 2-wire RS-485 adapter that keeps its receiver on while it sends gives back the request
// itself before the reply. Received bytes that begin with exactly the request just written
// are that echo: they are dropped and the reply is read after them, in every mode, and the
// time-out starts again at the echo's end, so a slow line's echo takes nothing from the
// controller's time. A reply begins like its request (STX, station, letters, and "," when the
// request has fields) but never goes on like it, so bytes are held unread until they either
// leave that shared beginning (then they are the reply, or whatever else they are) or go on
// as the request does (then they are the echo). An echo that goes on as the request and then
// differs from it (a collision, a damaged line) ends the request as a failure of its own.
class Exchange : public QObject
{
    Q_OBJECT
public:
    enum class Mode { FixedLength, Assembly, Streamed };

    // The identification text and its frame fit well within this.
    static constexpr qsizetype IdentificationCeiling = 1024;

    // The exchange lives as long as `port`, normally both children of the same window.
    explicit Exchange(SerialLink &port, QObject *parent = nullptr);

    ResponseTimer &responseTimer() { return m_timer; }
    const ReplyAssembler &assembler() const { return m_assembler; }

    // Each returns false, sending nothing, when the port is not open.
    // `echoedAddresses`: how many four-digit address fields of the request (register last)
    // the reply echoes from byte 11 on, five bytes apart.
    bool sendFixedLength(const QByteArray &frame, int replyLength, int echoedAddresses = 0);
    bool sendAssembled(const QByteArray &frame, qsizetype ceiling = IdentificationCeiling);
    // The count restarts at 0 even when nothing can be sent. The exact total is the ceiling.
    bool sendCounted(const QByteArray &frame, qint32 exactTotal);
    // Threshold 1, every chunk to chunkReceived; the window assembles and calls finish() once
    // its reply is complete, which ends the wait. More than `ceiling` bytes end it too.
    bool sendStreamed(const QByteArray &frame, qint64 ceiling);
    void finish();

    // Whether a request still waits for its reply.
    bool waiting() const { return m_waiting; }

    enum class Failure { None, Silence, Ceiling, EchoDiffers };
    // Why the latest request ended without its reply (None while it waits or once answered).
    Failure failure() const { return m_failure; }
    // Whether anything but the echo of the latest request has arrived since it was sent: an
    // absent station behind an echoing adapter sends nothing of its own.
    bool heardSinceSend() const;

    // Whether a reply's header is that of a reply to the latest request.
    bool isOwnReply(QByteArrayView reply) const;
    // Whether a reply echoes the first `count` address fields of the latest request (register
    // last), all within its bytes.
    bool echoesAddresses(QByteArrayView reply, int count) const;

signals:
    // Fixed-length mode: the reply, its expected length.
    void blockReceived(const QByteArray &block);
    // Assembly mode: after each chunk of this window's reply is stored.
    void chunkStored(qint32 receivedCount);
    // Assembly mode: the whole frame, STX to LF.
    void frameCompleted(const QByteArray &frame);
    // Streamed mode: each chunk as read.
    void chunkReceived(const QByteArray &chunk);
    // No reply, or a reply that stopped part-way, for 1000 ms; a reply past its ceiling; or an
    // echo that differs from the request (failure() says which). At most once per request.
    void timedOut();

private:
    bool send(const QByteArray &frame, int threshold);
    // The port's notification that the threshold was reached: the bytes go to the mode's reader.
    void takeReceived();
    void onPartialArrival();
    void onTimeout();
    // Ends the request without its reply, telling so unless its time-out already did.
    void fail(Failure why);
    // Drops the echo of the request as it arrives; whether bytes after it now wait to be read
    // as the reply.
    bool passEcho();
    // Whether `head`, as far as it goes, may begin a reply to the latest request.
    bool mayBeOwnReply(QByteArrayView head) const;
    bool isWholeFixedLengthReply(QByteArrayView block) const;
    void takeAssembled(const QByteArray &chunk);
    void takeStreamed(const QByteArray &chunk);

    SerialLink &m_port;
    ResponseTimer m_timer;
    ReplyAssembler m_assembler;
    Mode m_mode = Mode::FixedLength;
    QByteArray m_request;
    int m_replyLength = 0;
    int m_echoedAddresses = 0;
    qint64 m_ceiling = 0;
    // Streamed: bytes since the request, and the first bytes of the reply begun since then.
    qint64 m_streamedBytes = 0;
    QByteArray m_streamHead;
    bool m_waiting = false;
    bool m_failed = false;
    Failure m_failure = Failure::None;
    bool m_heard = false;
    // The echo of the latest request: whether it is still to be told from the reply, how many
    // of its bytes have been dropped, and the first byte at which a reply must differ from it.
    bool m_echoUndecided = false;
    qsizetype m_echoDropped = 0;
    qsizetype m_firstTellingByte = 0;
};
