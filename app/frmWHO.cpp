/*
 * Shows the controller's answer to a WHO request as text. The Read button blanks the value and
 * sends the request; the answer comes later through the exchange's frameCompleted signal, and its
 * decoded payload is displayed whole.
 */
#include "app/frmWHO.h"

#include "link/AnsiText.h"
#include "link/Frame.h"
#include "windows/ValueField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

frmWHO::frmWHO(const LinkSettings &settings, QWidget *parent) : CommandWindow(settings, parent)
{
    setObjectName(QStringLiteral("frmWHO"));
    setWindowTitle(QStringLiteral("WHO"));

    m_read = makeButton(this, QStringLiteral("cmdRead"), QStringLiteral("Read"));
    m_close = makeButton(this, QStringLiteral("cmdClose"), QStringLiteral("Close"));

    m_readValue = makeValueField(this, QStringLiteral("lblReadValue"), Qt::AlignLeft);
    m_readValue->setMinimumWidth(480);
    QLabel *caption = makeCaption(this, QStringLiteral("Read Value"), m_readValue);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_read);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto *layout = new QGridLayout(this);
    layout->addLayout(buttons, 0, 0, 1, 2);
    layout->addWidget(caption, 1, 0);
    layout->addWidget(m_readValue, 1, 1);
    layout->setColumnStretch(1, 1);

    connect(m_read, &QPushButton::clicked, this, &frmWHO::onRead);
    // accept() ends the modal exec() in which the port handover is waiting.
    connect(m_close, &QPushButton::clicked, this, &frmWHO::accept);
    connect(&exchange(), &Exchange::frameCompleted, this, &frmWHO::onFrameCompleted);
}

void frmWHO::onRead()
{
    // Blanked first, so that an earlier answer is not taken for the new one if none arrives.
    showValue(m_readValue, {});
    exchange().sendAssembled(buildRequestFrame(linkSettings().stationId, "WHO"));
}

void frmWHO::onFrameCompleted(const QByteArray &frame)
{
    showValue(m_readValue, AnsiText::decode(responsePayload(frame)));
}
