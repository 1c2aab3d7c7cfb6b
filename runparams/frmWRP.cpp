/*
 * Adds writing to the shared register selector: the operator enters a value in engineering units,
 * and it is sent as one raw word. onWrite first checks the selector, then the register, then the
 * value's range, and it sends nothing until all of these pass and the port is open. Read requests
 * come from the base window, and their replies are shown through its value fields. A write does
 * not touch those fields, so the operator presses Read to see what the controller now holds.
 */
#include "runparams/frmWRP.h"

#include "link/NumberText.h"
#include "runparams/RunParamFrames.h"
#include "runparams/RunParamRegisters.h"
#include "windows/Messages.h"
#include "windows/ValueField.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

frmWRP::frmWRP(const LinkSettings &settings, QWidget *parent)
    : RunParamWindow(settings, parent, Messages::inputRegNo())
{
    setObjectName(QStringLiteral("frmWRP"));
    setWindowTitle(QStringLiteral("WRP"));

    m_writeValue = new QLineEdit(this);
    m_writeValue->setObjectName(QStringLiteral("txtWriteValue"));
    m_writeValue->setAlignment(Qt::AlignCenter);
    m_write = makeButton(this, QStringLiteral("cmdWrite"), QStringLiteral("Write"));
    descriptionField()->setMinimumWidth(180);
    readValueField()->setMinimumWidth(90);
    realValueField()->setMinimumWidth(90);

    auto *layout = new QGridLayout(this);
    layout->addWidget(makeCaption(this, QStringLiteral("RegNo"), regNo()), 0, 0);
    layout->addWidget(regNo(), 1, 0);
    layout->addWidget(makeCaption(this, QStringLiteral("Description"), descriptionField()), 0, 1, 1,
                      2);
    layout->addWidget(descriptionField(), 1, 1, 1, 2);
    layout->addWidget(makeCaption(this, QStringLiteral("Read Value"), readValueField()), 2, 1);
    layout->addWidget(makeCaption(this, QStringLiteral("Real Value"), realValueField()), 2, 2);
    layout->addWidget(readButton(), 3, 0);
    layout->addWidget(readValueField(), 3, 1);
    layout->addWidget(realValueField(), 3, 2);
    layout->addWidget(makeCaption(this, QStringLiteral("Write Value"), m_writeValue), 4, 1, 1, 2);
    layout->addWidget(m_write, 5, 0);
    layout->addWidget(m_writeValue, 5, 1, 1, 2);
    layout->addWidget(closeButton(), 6, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(2, 1);
    // Holds the window at its size hint, so the operator cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Tab follows the window from the top down, each button before the field to its right.
    setTabOrder(regNo(), readButton());
    setTabOrder(readButton(), m_write);
    setTabOrder(m_write, m_writeValue);
    setTabOrder(m_writeValue, closeButton());

    connect(m_write, &QPushButton::clicked, this, &frmWRP::onWrite);
    // Enter in the field goes through the button, so both ways of writing run the same checks.
    connect(m_writeValue, &QLineEdit::returnPressed, m_write, &QPushButton::click);
    connect(&exchange(), &Exchange::blockReceived, this, &frmWRP::onBlockReceived);
}

void frmWRP::onWrite()
{
    if (selectorEmpty()) {
        Messages::show(this, Messages::selectRegNo());
        return;
    }
    // The fraction is kept for the scale lookup, while the frame needs a whole number: 10.4 writes
    // register 10 with the plain conversion, just as a read shows it.
    const double number = selectorNumber();
    const std::int32_t registerNumber = roundToInt32(number);
    // One value cannot fill the 16 words a write of every register needs.
    if (registerNumber == AllRegisters) {
        Messages::show(this, Messages::singleRegisterToWrite());
        return;
    }
    // On register 10 an entry of 25 gives (25 + 100) * 100 = 12500.
    const std::int32_t raw = runParamRawFromEntry(number, m_writeValue->text());
    // On register 10 the word range 0 to 65535 allows entries from -100 to 555.35; -200 would give
    // -10000 and is refused.
    if (!isDataWord(raw)) {
        // The range is taken from the same conversion that produced the raw value, so the message
        // matches the check.
        Messages::show(this, Messages::writeValueOutOfRange(
                                 runParamConversion(runParamScale(number)).rangeText()));
        return;
    }
    // Tested after the entry checks, so a wrong entry is reported even while the port is closed.
    if (!port().portOpen())
        return;
    // The cast keeps the value because isDataWord has passed. One word is what buildWrpRequest
    // expects, since register 0 was turned away above.
    const std::array<quint16, 1> words = {static_cast<quint16>(raw)};
    exchange().sendFixedLength(buildWrpRequest(linkSettings().stationId, registerNumber, words),
                               WrpReplyLength, WrpCommand.addressCount);
}

// Replies to Read and to Write both arrive here, as the two share one exchange.
void frmWRP::onBlockReceived(const QByteArray &reply)
{
    // Only a read reply carries a value; the WRP acknowledgement changes nothing.
    if (const std::optional<quint16> word = parseWriterReadReply(RrpCommand, reply))
        showOneRegister(*word);
}
