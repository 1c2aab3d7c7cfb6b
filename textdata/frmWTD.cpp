/*
 * Shows the text read from one register and turns the operator's entry into a write request,
 * refusing an entry that cannot be sent whole.
 */
#include "textdata/frmWTD.h"

#include "textdata/TextDataFrames.h"
#include "textdata/TextField.h"
#include "textdata/TextWindows.h"
#include "windows/Messages.h"

#include <QLineEdit>

frmWTD::frmWTD(const LinkSettings &settings, QWidget *parent)
    : RegisterWindow(settings, parent, textWriterDescription(settings.firmwareVersion))
{
    fitTextFields(readValueField(), writeValueBox());
}

void frmWTD::showBlock(const QByteArray &block)
{
    // Only a read reply has a text; the write's acknowledgement changes nothing.
    if (isRtdReply(block))
        showOneText(readValueField(), block);
}

std::optional<QByteArray> frmWTD::writeRequest(const QList<int> &addresses)
{
    const EncodedText encoded = encodeTextField(writeValueBox()->text());
    // Tested first because encodeTextField() leaves the field empty for both refusals; past this
    // point, an empty field can only mean too many bytes.
    if (!encoded.fitsCodePage) {
        Messages::show(this, Messages::textNotInCodePage(AnsiText::codePage()));
        return std::nullopt;
    }
    if (!encoded.field) {
        Messages::show(this, Messages::textTooLong(encoded.byteCount, TextField::Size));
        return std::nullopt;
    }
    // A register below 1 still yields no request here.
    return buildWtdRequest(linkSettings().stationId, addresses.last(), *encoded.field);
}
