/*
 * Describes four register windows, a reader and a writer each for patterns and segments, as data
 * and callbacks; nothing is sent or drawn here. patternBase and segmentBase set what a reader and
 * its writer share: boxes, read request, reply length, range checks and conversion. The public
 * functions then add the names and either the grid and whole read or the write frames. The request
 * callbacks take their addresses in the same order as the boxes, so box constants, box lists,
 * checks and callbacks must change together.
 */
#include "programdata/ProgramDataWindows.h"

#include "link/FirmwareGates.h"
#include "link/NumberText.h"
#include "programdata/PatternFrames.h"
#include "programdata/PatternLimits.h"
#include "programdata/SegmentFrames.h"
#include "windows/Messages.h"

namespace {
// Positions in a description's list of boxes; each check names its box by one of these.
constexpr int PatternBox = 0;
constexpr int SegmentBox = 1;
// The register box follows the pattern box in a pattern window, the segment box in a segment
// window.
constexpr int PatternRegisterBox = PatternBox + 1;
constexpr int SegmentRegisterBox = SegmentBox + 1;
constexpr int LabelColumnTwips = 2400;

// The caption is a parameter because the pattern reader words it differently from the other
// windows.
NumberBoxDescription patternBox(const QString &caption)
{
    return {QStringLiteral("Text3"), caption, QStringLiteral("1"), 3};
}

NumberBoxDescription segmentBox()
{
    return {QStringLiteral("Text4"), QStringLiteral("SegNo"), QStringLiteral("1"), 0};
}

NumberBoxDescription registerBox(const QString &caption)
{
    return {QStringLiteral("Text2"), caption, QString(), 0};
}

// The same limit goes into the test and the message, so the two cannot disagree. Callers pass the
// firmware's limit, or AllReadMaxPatternNo for a whole-segment read.
BoxCheck patternCheck(int highest)
{
    return BoxCheck::range(PatternBox, Messages::inputPtnNo(), 1, highest,
                           Messages::numberRange("PtnNo", 1, highest));
}

// The segment is tested as the whole number it is sent as: 100.4 is segment 100, 100.6 is 101.
BoxCheck segmentCheck()
{
    BoxCheck check = BoxCheck::range(SegmentBox, Messages::inputSegNo(), 1, MaxSegmentNo,
                                     Messages::numberRange("SegNo", 1, MaxSegmentNo));
    // Set for the segment alone; the pattern and register checks stay as range() makes them.
    check.wholeNumber = true;
    return check;
}

// The range starts at 1 because register 0 in an RPD request means the whole pattern, which has
// its own checks in allReadChecks.
BoxCheck registerCheck(int box, int count)
{
    return BoxCheck::range(box, Messages::inputRegNo(), 1, count,
                           Messages::numberRange("RegNo", 1, count));
}

// Parameter, Read Value and Real Value; the labels of `table` in the first column.
template <typename Table> RegisterGridDescription labelGrid(const Table &table)
{
    RegisterGridDescription grid;
    grid.columns = {{QStringLiteral("Parameter"), Qt::AlignLeft},
                    {QStringLiteral("Read Value"), Qt::AlignRight},
                    {QStringLiteral("Real Value"), Qt::AlignRight}};
    // Only the first column, the one with the labels, is given a width here.
    grid.columnTwips = {LabelColumnTwips};
    QStringList labels;
    // Labels keep the table's order, so for PatternRegisterTable the first label belongs to
    // register 1.
    for (const auto &reg : table)
        labels << QString::fromLatin1(reg.label);
    grid.names = {labels};
    return grid;
}

// The pattern family's common part: the register's rule follows the register box's number
// rounded as a request field is.
RegisterWindowDescription patternBase(double firmwareVersion, const QString &patternCaption,
                                      const QString &registerCaption)
{
    RegisterWindowDescription d;
    d.boxes = {patternBox(patternCaption), registerBox(registerCaption)};
    d.readValueName = QStringLiteral("Label6");
    d.realValueName = QStringLiteral("Label7");
    d.frames.readRequest = [](int stationId, std::span<const int> addresses) {
        return buildRpdRequest(stationId, addresses[0], addresses[1]);
    };
    // A function rather than a number, since the length depends on the register: 26 bytes for one,
    // 186 for register 0.
    d.frames.readReplyLength = &rpdReplyLength;
    d.readChecks = {patternCheck(maxPatternNo(firmwareVersion)),
                    registerCheck(PatternRegisterBox, PatternRegisterCount)};
    // A box number of 7.6 rounds to 8 and so takes the start temperature's scale. A number outside
    // 1 to 81 gets the plain conversion, not an error.
    d.conversion = [](double number) {
        return patternConversion(roundToInt32(number));
    };
    return d;
}

RegisterWindowDescription segmentBase(double firmwareVersion)
{
    RegisterWindowDescription d;
    d.boxes = {patternBox(QStringLiteral("PtnNo")), segmentBox(),
               registerBox(QStringLiteral("RegNo"))};
    d.readValueName = QStringLiteral("Label6");
    d.realValueName = QStringLiteral("Label7");
    // Three addresses here, pattern, segment and register, matching the three boxes above.
    d.frames.readRequest = [](int stationId, std::span<const int> addresses) {
        return buildRsdRequest(stationId, addresses[0], addresses[1], addresses[2]);
    };
    d.frames.readReplyLength = &rsdReplyLength;
    d.readChecks = {patternCheck(maxPatternNo(firmwareVersion)), segmentCheck(),
                    registerCheck(SegmentRegisterBox, SegmentRegisterCount)};
    d.conversion = [](double number) {
        return segmentConversion(roundToInt32(number));
    };
    return d;
}
} // namespace

RegisterWindowDescription patternReaderDescription(double firmwareVersion)
{
    RegisterWindowDescription d =
        patternBase(firmwareVersion, QStringLiteral("PTN No."), QStringLiteral("REG No."));
    d.objectName = QStringLiteral("frmRPD");
    d.caption = QStringLiteral("RPD");
    d.closeAtTop = true;
    d.grid = labelGrid(PatternRegisterTable);
    d.allRegisterCount = PatternRegisterCount;
    d.frames.readReply = [](QByteArrayView reply) {
        return parseRegisterReadReply(RpdCommand, reply, PatternRegisterCount);
    };
    // Whatever the firmware, a whole pattern may be asked for up to 300; the two messages
    // differ, and only an empty box or one below 1 sends the operator back to the box.
    BoxCheck pattern{PatternBox,
                     Messages::inputPtnNo(),
                     1,
                     AllReadMaxPatternNo,
                     Messages::numberRange("PtnNo", 1, AllReadMaxPatternNo),
                     Messages::allReadPatternAbove300()};
    // So an empty box or 0 returns the operator to the box, while 301 brings the above-300 message
    // without moving the focus.
    pattern.focusOnEmpty = true;
    pattern.focusOnLow = true;
    // The register box is not listed, so its content plays no part in these checks.
    d.allReadChecks = {pattern};
    return d;
}

RegisterWindowDescription patternWriterDescription(double firmwareVersion)
{
    RegisterWindowDescription d =
        patternBase(firmwareVersion, QStringLiteral("PtnNo"), QStringLiteral("RegNo"));
    d.objectName = QStringLiteral("frmWPD");
    d.caption = QStringLiteral("WPD");
    // Only this window clears the caption; the segment writer keeps the description's default.
    d.oneReadCaption.clear();
    d.writes = true;
    // The value arrives as a word already, so an entry must be range-tested before it is narrowed:
    // 65536 would wrap to 0.
    d.frames.writeRequest = [](int stationId, std::span<const int> addresses, quint16 raw) {
        // One word is what patternWordCount demands for a single register; register 0 would need
        // 81.
        const quint16 words[] = {raw};
        return buildWpdRequest(stationId, addresses[0], addresses[1], words);
    };
    d.frames.writeReplyLength = WpdReplyLength;
    // A writer reads back one register, so unlike the reader's callback this one passes no
    // register count.
    d.frames.writerReadReply = [](QByteArrayView reply) {
        return parseWriterReadReply(RpdCommand, reply);
    };
    d.writeValueName = QStringLiteral("Text4");
    return d;
}

RegisterWindowDescription segmentReaderDescription(double firmwareVersion)
{
    RegisterWindowDescription d = segmentBase(firmwareVersion);
    d.objectName = QStringLiteral("frmRSD");
    d.caption = QStringLiteral("RSD");
    d.grid = labelGrid(SegmentRegisterTable);
    d.allRegisterCount = SegmentRegisterCount;
    d.frames.readReply = [](QByteArrayView reply) {
        return parseRegisterReadReply(RsdCommand, reply, SegmentRegisterCount);
    };
    // The pattern limit is 300 here too, whatever the firmware, but with the ordinary range
    // message. The segment is checked as well, since a whole read still needs to know which
    // segment.
    d.allReadChecks = {patternCheck(AllReadMaxPatternNo), segmentCheck()};
    return d;
}

RegisterWindowDescription segmentWriterDescription(double firmwareVersion)
{
    RegisterWindowDescription d = segmentBase(firmwareVersion);
    d.objectName = QStringLiteral("frmWSD");
    d.caption = QStringLiteral("WSD");
    d.writes = true;
    d.frames.writeRequest = [](int stationId, std::span<const int> addresses, quint16 raw) {
        const quint16 words[] = {raw};
        return buildWsdRequest(stationId, addresses[0], addresses[1], addresses[2], words);
    };
    d.frames.writeReplyLength = WsdReplyLength;
    d.frames.writerReadReply = [](QByteArrayView reply) {
        return parseWriterReadReply(RsdCommand, reply);
    };
    // Text4 is already the segment box in this window, so the value box has another name than in
    // the pattern writer.
    d.writeValueName = QStringLiteral("Text5");
    return d;
}
