/*
 * Builds the descriptions that set up the "RTD" and "WTD" windows, and shows and fits their text
 * fields. Both descriptions start from one shared base, which holds the register box, its range
 * check and the one-text read; the reader then adds the grid and the count for reading every text,
 * the writer the write settings. The firmware version fixes the register range and the grid's
 * labels when a description is built.
 */
#include "textdata/TextWindows.h"

#include "link/FirmwareGates.h"
#include "textdata/TextDataFrames.h"
#include "textdata/TextField.h"
#include "textdata/TextRegisters.h"
#include "windows/Messages.h"
#include "windows/ValueField.h"

#include <QLabel>
#include <QLineEdit>

namespace {
// The check finds the box by this position in the list of boxes, and the read request takes
// addresses[0], so a box put before "RegNo" would upset both.
constexpr int TextRegisterBox = 0;
constexpr int TextLabelColumnTwips = 2000;
constexpr int TextColumnTwips = 5000;

// "RegNo" holds no default: the operator picks the text.
NumberBoxDescription registerBox()
{
    return {QStringLiteral("txtRegNo"), QStringLiteral("RegNo"), QString(), 0};
}

// An empty box reads as 0, so it gets the range message like any other number below 1.
BoxCheck registerCheck(int registerCount)
{
    const QString message = Messages::numberRange("RegNo", 1, registerCount);
    return BoxCheck::range(TextRegisterBox, message, 1, registerCount, message);
}

RegisterGridDescription textGrid(double firmwareVersion)
{
    const int patterns = maxPatternNo(firmwareVersion);
    RegisterGridDescription grid;
    grid.columns = {{QStringLiteral("Parameter"), Qt::AlignCenter},
                    {QStringLiteral("Read Value"), Qt::AlignLeft}};
    grid.columnTwips = {TextLabelColumnTwips, TextColumnTwips};
    QStringList labels;
    // Register r gets list index r - 1, the index at which frmRTD places its text. With 300
    // patterns, register 311 is the last, "Pattern Name 300".
    for (int r = 1; r <= textRegisterCountFor(patterns); ++r)
        labels << textRegisterLabel(r, patterns);
    grid.names = {labels};
    return grid;
}

RegisterWindowDescription textBase(double firmwareVersion)
{
    RegisterWindowDescription d;
    d.boxes = {registerBox()};
    d.hasRealValue = false;
    // "Read" asks for one text only: the checks keep register 0, every text, from it.
    d.frames.readRequest = [](int stationId, std::span<const int> addresses) {
        return buildRtdRequest(stationId, addresses[0]);
    };
    // The register makes no difference to the length, since every text takes 29 bytes.
    d.frames.readReplyLength = [](int) {
        return RtdOneReplyLength;
    };
    d.readChecks = {registerCheck(textRegisterCount(firmwareVersion))};
    return d;
}
} // namespace

RegisterWindowDescription textReaderDescription(double firmwareVersion)
{
    RegisterWindowDescription d = textBase(firmwareVersion);
    d.objectName = QStringLiteral("frmRTD");
    d.caption = QStringLiteral("RTD");
    d.grid = textGrid(firmwareVersion);
    d.allRegisterCount = textRegisterCount(firmwareVersion);
    return d;
}

RegisterWindowDescription textWriterDescription(double firmwareVersion)
{
    RegisterWindowDescription d = textBase(firmwareVersion);
    d.objectName = QStringLiteral("frmWTD");
    d.caption = QStringLiteral("WTD");
    d.oneReadCaption.clear();
    d.writes = true;
    d.frames.writeReplyLength = WtdReplyLength;
    // This counts characters, while the wire counts bytes: 15 double-byte characters pass here but
    // need 30 bytes, and encodeTextField refuses them.
    d.writeValueMaxLength = static_cast<int>(TextField::Size);
    return d;
}

void showOneText(QLabel *field, QByteArrayView block)
{
    // A short block leaves the field as it was.
    if (const std::optional<TextField> text = rtdOneText(block))
        showValue(field, textForDisplay(decodeTextField(*text)));
}

void fitTextFields(QLabel *readValue, QLineEdit *writeValue)
{
    const auto widest = [](const QWidget *field) {
        return field->fontMetrics().horizontalAdvance(QString(TextField::Size, u'W'));
    };
    readValue->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Set before the width below, which reads the indent back.
    readValue->setIndent(readValue->fontMetrics().averageCharWidth() / 2);
    readValue->setMinimumWidth(
        std::max(readValue->minimumWidth(),
                 widest(readValue) + readValue->indent() * 2 + readValue->frameWidth() * 2 + 4));
    if (writeValue) {
        writeValue->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The frame and the text margins of a line edit come to about a dozen pixels.
        writeValue->setMinimumWidth(std::max(writeValue->minimumWidth(), widest(writeValue) + 16));
    }
}
