#pragma once

#include "station/RegisterBlock.h"
#include "textdata/TextField.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What WHO tells of a controller.
struct Identification
{
    QString text;         // the identification text as sent
    QString firmwareText; // "2.20"; empty when the text names none
    double firmware = 0;  // 0 when it names none: every gate then takes the oldest firmware
};

// The registers of one block as read: words, or texts for the text block.
struct BlockValues
{
    QList<quint16> words;
    QList<TextField> texts;
    friend bool operator==(const BlockValues &, const BlockValues &) = default;
};

// A request whose reply has a known length: ETX CR LF at that length and the first
// `echoedAddresses` address fields of the request echoed.
struct FixedRequest
{
    QByteArray frame;
    int replyLength = 0;
    int echoedAddresses = 0;
};

// The frames every register read and write of one station takes, and what their replies
// hold: the synchronous client of the command line and the windows' queued one send the same
// bytes and read them the same way.
namespace StationFrames {
QByteArray identifyRequest(int station);
// Whether a whole assembled reply is the identification's.
bool isIdentification(const QByteArray &reply);
Identification identification(const QByteArray &reply);

// Every register of the block (AllRegisters), or one.
FixedRequest readRequest(int station, const RegisterBlock &block, int registerNumber,
                         const FirmwareLimits &limits);
BlockValues readValues(const RegisterBlock &block, int registerNumber, const FirmwareLimits &limits,
                       const QByteArray &reply);

// Nothing for a text block, whose registers are written as texts.
std::optional<FixedRequest> wordWriteRequest(int station, const RegisterBlock &block,
                                             int registerNumber, quint16 raw);
std::optional<FixedRequest> textWriteRequest(int station, int registerNumber,
                                             const TextField &text);
// A whole pattern or segment; nothing for the other blocks.
std::optional<FixedRequest> wholeBlockWriteRequest(int station, const RegisterBlock &block,
                                                   const QList<quint16> &words);
} // namespace StationFrames

// Bytes that a whole-block write of `kind` takes on the line, request and acknowledgement, and
// those of a one-register write: a restore picks the shorter of one whole-block write and the
// single ones.
qsizetype blockWriteBytes(RegisterKind kind);
qsizetype singleWriteBytes(RegisterKind kind);
