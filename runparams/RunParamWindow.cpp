/*
 * Lets the operator choose a run-parameter register and read it, on behalf of the windows that
 * derive from it. Picking a number from the list fills the Description, while Read clears the two
 * value fields and sends an RRP request through requestRegister. The reply is not handled here:
 * the deriving window receives it and passes the word to showOneRegister. The deriving window must
 * also place the widgets, which are created here without a layout.
 */
#include "runparams/RunParamWindow.h"

#include "link/NumberText.h"
#include "runparams/RunParamFrames.h"
#include "runparams/RunParamRegisters.h"
#include "windows/Messages.h"
#include "windows/ValueField.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

RunParamWindow::RunParamWindow(const LinkSettings &settings, QWidget *parent,
                               const QString &emptySelectorMessage)
    : CommandWindow(settings, parent), m_registerCount(runParamCount(settings.firmwareVersion)),
      m_emptySelectorMessage(emptySelectorMessage)
{
    m_regNo = new QComboBox(this);
    m_regNo->setObjectName(QStringLiteral("cmbRegNo"));
    // When editing ends on a text that matches an item, the combo box reports that item as
    // activated too. What the user typed last tells such an activation from a pick.
    auto *edit = new QLineEdit(m_regNo);
    m_regNo->setLineEdit(edit);
    connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) { m_typed = text; });
    // m_read is created further down, so it is looked up at the key press, not here.
    connect(edit, &QLineEdit::returnPressed, this, [this] { m_read->click(); });
    // Must follow setLineEdit, which brings in the default completer; completion would alter what
    // the operator types.
    m_regNo->setCompleter(nullptr);
    m_regNo->setInsertPolicy(QComboBox::NoInsert);
    m_regNo->setMaxVisibleItems(MaxRunParamCount);
    for (int r = 1; r <= m_registerCount; ++r)
        m_regNo->addItem(QString::number(r));
    // Adding the first item to an empty combo box selects it; this undoes that, so the window
    // opens with no register chosen.
    m_regNo->setCurrentIndex(-1);
    m_regNo->clearEditText();

    m_description = makeValueField(this, QStringLiteral("lblDescription"), Qt::AlignLeft);
    m_read = makeButton(this, QStringLiteral("cmdRead"), QStringLiteral("Read"));
    m_readValue = makeValueField(this, QStringLiteral("lblReadValue"), Qt::AlignCenter);
    m_realValue = makeValueField(this, QStringLiteral("lblRealValue"), Qt::AlignCenter);
    m_close = makeButton(this, QStringLiteral("cmdClose"), QStringLiteral("Close"));

    connect(m_regNo, &QComboBox::activated, this, &RunParamWindow::onRegisterPicked);
    connect(m_read, &QPushButton::clicked, this, &RunParamWindow::onRead);
    connect(m_close, &QPushButton::clicked, this, &RunParamWindow::accept);
}

RunParamWindow::~RunParamWindow()
{
    // The selector's editor still signals while the base classes tear the children down,
    // when this part of the window is already gone.
    m_regNo->lineEdit()->disconnect(this);
    m_regNo->disconnect(this);
}

bool RunParamWindow::selectorEmpty() const
{
    return m_regNo->currentText().isEmpty();
}

double RunParamWindow::selectorNumber() const
{
    return readNumber(m_regNo->currentText());
}

void RunParamWindow::requestRegister(int registerNumber)
{
    exchange().sendFixedLength(buildRrpRequest(linkSettings().stationId, registerNumber),
                               rrpReplyLength(registerNumber, m_registerCount),
                               RrpCommand.addressCount);
}

void RunParamWindow::showOneRegister(quint16 raw)
{
    // With 12500 for register 10, Read Value shows 12500 and Real Value 12500 / 100 - 100 = 25.00.
    showValue(m_readValue, QString::number(raw));
    showValue(m_realValue, runParamRealText(selectorNumber(), raw));
}

void RunParamWindow::onRead()
{
    if (selectorEmpty()) {
        Messages::show(this, m_emptySelectorMessage);
        return;
    }
    // Cleared before the port check, so an old value is not taken for the answer to this press.
    showValue(m_readValue, {});
    showValue(m_realValue, {});
    if (!port().portOpen())
        return;
    // Rounded for the frame alone: 0.4 becomes 0, which requests all registers.
    requestRegister(roundToInt32(selectorNumber()));
}

void RunParamWindow::onRegisterPicked(int index)
{
    // Typing 10 and leaving the field activates item 10 while m_typed is still 10, so the
    // Description stays. After typing 1, picking 10 does not match and counts as a pick.
    const bool typed = !m_typed.isNull() && m_regNo->itemText(index) == m_typed &&
                       m_regNo->currentText() == m_typed;
    // Forgotten after each activation, so that picking the same number next counts as a pick.
    m_typed = QString();
    if (typed || index < 0 || index >= MaxRunParamCount)
        return;
    const RunParamRegister &reg = RunParamRegisterTable[index];
    // Registers without a description of their own go by their All Read row name.
    showValue(m_description,
              QString::fromLatin1(*reg.description ? reg.description : reg.rowLabel));
}
