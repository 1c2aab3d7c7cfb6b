#pragma once

#include "link/RegisterCommand.h"
#include "link/RegisterConversion.h"
#include "link/SerialLink.h"
#include "windows/RegisterTableModel.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>

// A number box of a register window: pattern, segment or register number.
struct NumberBoxDescription
{
    QString objectName;
    QString caption;
    QString initialText;
    // 0: no limit.
    int maxLength = 0;
};

// One test of a box before a request goes out, run in list order; the first that fails shows
// its message and ends the operation. The number is the box's text by the number-entry rule,
// fraction kept unless the check says otherwise, tested against low and high inclusive.
struct BoxCheck
{
    int box;
    QString emptyMessage;
    double low;
    double high;
    QString lowMessage;
    QString highMessage;
    // Whether the message moves the input focus to the box.
    bool focusOnEmpty = false;
    bool focusOnLow = false;
    bool focusOnHigh = false;
    // Whether the number is first rounded half to even, as its request field will be, so that
    // a fraction passes whenever the field it gives does.
    bool wholeNumber = false;

    // The common form: "Input X." when empty, one range message either side.
    static BoxCheck range(int box, const QString &emptyMessage, double low, double high,
                          const QString &rangeMessage)
    {
        return {box, emptyMessage, low, high, rangeMessage, rangeMessage};
    }
};

// The grid of an "All Read" frame, row 0 being the column captions.
struct RegisterGridDescription
{
    QList<RegisterTableModel::Column> columns;
    // Twips per column; 0 keeps the grid's default width.
    QList<int> columnTwips;
    // The leading columns hold names, one list per column, row r - 1 for register r.
    QList<QStringList> names;
};

// The family's own frame functions, which are all a register window sends and reads with: what
// their tests check is what the window does. Addresses are the boxes' numbers in request order,
// the register last, 0 meaning every register.
struct RegisterFrames
{
    std::function<QByteArray(int stationId, std::span<const int> addresses)> readRequest;
    // The length of the reply to a read of `registerNumber`.
    std::function<int(int registerNumber)> readReplyLength;
    // A reading window: the one word, or every word, of a read reply.
    std::function<std::optional<RegisterReadReply>(QByteArrayView reply)> readReply;

    // A writing window: the write of one raw word, the length of its acknowledgement, and the
    // word of a read reply (nothing for the acknowledgement or anything else).
    std::function<QByteArray(int stationId, std::span<const int> addresses, quint16 raw)>
        writeRequest;
    int writeReplyLength = 0;
    std::function<std::optional<quint16>(QByteArrayView reply)> writerReadReply;
};

// What a register window is: its names, its boxes, its checks and its commands. The window
// builds, wires and lays itself out from this; a family adds only what is truly its own.
struct RegisterWindowDescription
{
    QString objectName;
    QString caption;

    // Address boxes in request order; the last is the register box inside the "One Read"
    // frame, the others sit above the frames.
    QList<NumberBoxDescription> boxes;
    // "One Read", or empty for a frame without caption.
    QString oneReadCaption = QStringLiteral("One Read");
    QString readValueName = QStringLiteral("lblReadValue");
    QString realValueName = QStringLiteral("lblRealValue");
    // Text registers have a Read Value only.
    bool hasRealValue = true;
    // "Close" to the right of the boxes above the frames instead of across the bottom.
    bool closeAtTop = false;

    RegisterFrames frames;
    // Checks for "Read", and for "Write" in a writing window.
    QList<BoxCheck> readChecks;

    // A reading window's "All Read": its checks, the register count its reply carries, and
    // the grid the reply fills.
    std::optional<RegisterGridDescription> grid;
    QList<BoxCheck> allReadChecks;
    int allRegisterCount = 0;

    // A writing window: whether it writes, and the name of its "Write Value" box.
    bool writes = false;
    QString writeValueName = QStringLiteral("txtWriteValue");
    int writeValueMaxLength = 0;

    // The conversion of a register as the register box shows it, fraction kept: families
    // decide how such a number picks a register's rule.
    std::function<RegisterConversion(double registerNumber)> conversion;

    int inBufferSize = SerialLink::DefaultInBufferSize;
    // Whether waiting bytes are discarded once "Communication Error." has been closed.
    bool discardAfterTimeout = false;
};
