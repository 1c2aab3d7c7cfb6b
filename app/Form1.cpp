#include "app/Form1.h"

#include "app/CommandWindows.h"
#include "link/AnsiText.h"
#include "link/Exchange.h"
#include "link/FirmwareVersion.h"
#include "link/Frame.h"
#include "link/NumberText.h"
#include "link/SerialLinkFactory.h"
#include "windows/Messages.h"
#include "windows/PortHandover.h"
#include "windows/ValueField.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr const char *ReadCommands[] = {"WHO", "RRP", "RUP", "RPD", "RSD", "RTD", "RCV", "RCS"};
constexpr const char *WriteCommands[] = {"WRP", "WUP", "WPD", "WSD", "WTD"};

QGroupBox *commandFrame(QWidget *parent, const QString &title, const QString &objectName)
{
    auto *frame = new QGroupBox(title, parent);
    frame->setObjectName(objectName);
    frame->setEnabled(false);
    return frame;
}
} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("VQ742 Sample"));

    m_port = SerialLinkFactory::create().release();
    m_port->setParent(this);
    m_port->setObjectName(QStringLiteral("MSComm1"));
    m_exchange = new Exchange(*m_port, this);
    connect(m_exchange, &Exchange::frameCompleted, this, &Form1::onWhoFrame);
    connect(m_exchange, &Exchange::timedOut, this,
            [this] { Messages::show(this, Messages::communicationError()); });
    connect(m_port, &SerialLink::portLost, this, &Form1::onPortLost);

    QStringList ports;
    for (int n = 1; n <= 16; ++n)
        ports << QStringLiteral("COM%1").arg(n);
    m_cmbPort = addSelector(QStringLiteral("cmbPort"), ports);
    m_cmbBaud =
        addSelector(QStringLiteral("cmbBaud"),
                    {QStringLiteral("115200"), QStringLiteral("57600"), QStringLiteral("38400"),
                     QStringLiteral("19200"), QStringLiteral("9600")});
    m_cmbParity = addSelector(QStringLiteral("cmbParity"),
                              {QStringLiteral("N"), QStringLiteral("E"), QStringLiteral("O")});
    m_cmbData = addSelector(QStringLiteral("cmbData"), {QStringLiteral("7"), QStringLiteral("8")});
    m_cmbData->setCurrentIndex(1);
    m_cmbStop = addSelector(QStringLiteral("cmbStop"), {QStringLiteral("1"), QStringLiteral("2")});
    m_cmbProtocol = addSelector(QStringLiteral("cmbProtocol"),
                                {QStringLiteral("PC Link"), QStringLiteral("PC Link + crc")});

    m_txt485ID = new QLineEdit(QStringLiteral("1"), this);
    m_txt485ID->setObjectName(QStringLiteral("txt485ID"));
    m_txt485ID->setAlignment(Qt::AlignCenter);
    m_txt485ID->installEventFilter(this);

    m_cmdPortOpen = new QPushButton(QStringLiteral("Port Open"), this);
    m_cmdPortOpen->setObjectName(QStringLiteral("cmdPortOpen"));

    auto *setup = new QGroupBox(QStringLiteral("Port Setup"), this);
    setup->setObjectName(QStringLiteral("fraPortSetup"));
    auto *setupForm = new QFormLayout;
    const std::pair<const char *, QWidget *> rows[] = {
        {"Port", m_cmbPort},     {"Baudrate", m_cmbBaud}, {"Parity Bit", m_cmbParity},
        {"Data Bit", m_cmbData}, {"Stop Bit", m_cmbStop}, {"Protocol", m_cmbProtocol},
        {"485ID", m_txt485ID}};
    for (const auto &[caption, field] : rows)
        setupForm->addRow(makeCaption(setup, QString::fromLatin1(caption), field), field);
    auto *setupLayout = new QVBoxLayout(setup);
    setupLayout->addLayout(setupForm);
    setupLayout->addWidget(m_cmdPortOpen);

    m_fraRead = commandFrame(this, QStringLiteral("Read"), QStringLiteral("fraRead"));
    m_fraWrite = commandFrame(this, QStringLiteral("Write"), QStringLiteral("fraWrite"));
    const auto fillFrame = [this](QGroupBox *frame, const auto &commands) {
        auto *grid = new QGridLayout(frame);
        int i = 0;
        for (const char *command : commands) {
            const QString name = QString::fromLatin1(command);
            auto *button = new QPushButton(name, frame);
            button->setObjectName(QStringLiteral("cmd") + name);
            connect(button, &QPushButton::clicked, this, [this, name] { runCommand(name); });
            grid->addWidget(button, i / 2, i % 2);
            ++i;
        }
    };
    fillFrame(m_fraRead, ReadCommands);
    fillFrame(m_fraWrite, WriteCommands);

    m_lblFW_Ver = makeValueField(this, QStringLiteral("lblFW_Ver"));
    QLabel *versionCaption = makeCaption(this, QStringLiteral("F/W Version"), m_lblFW_Ver);
    versionCaption->setAlignment(Qt::AlignCenter);

    auto *quit = new QPushButton(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("cmdQuit"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(setup);
    layout->addWidget(m_fraRead);
    layout->addWidget(m_fraWrite);
    layout->addWidget(versionCaption);
    layout->addWidget(m_lblFW_Ver);
    layout->addWidget(quit);

    connect(m_cmbPort, &QComboBox::activated, this,
            [this] { m_settings.portNumber = m_cmbPort->currentText().mid(3).toInt(); });
    for (QComboBox *part : {m_cmbBaud, m_cmbParity, m_cmbData, m_cmbStop})
        connect(part, &QComboBox::activated, this, &Form1::onBaudPartPicked);
    connect(m_cmbProtocol, &QComboBox::activated, this,
            [this] { m_settings.protocolName = m_cmbProtocol->currentText(); });
    connect(m_cmdPortOpen, &QPushButton::clicked, this, &Form1::onPortButton);
    connect(quit, &QPushButton::clicked, this, &Form1::close);
}

Form1::~Form1()
{
    // The station box loses its focus while the base class deletes it.
    m_txt485ID->removeEventFilter(this);
}

QComboBox *Form1::addSelector(const QString &objectName, const QStringList &items)
{
    auto *selector = new QComboBox(this);
    selector->setObjectName(objectName);
    selector->addItems(items);
    return selector;
}

void Form1::onBaudPartPicked()
{
    m_settings.commSettings = QStringList{m_cmbBaud->currentText(), m_cmbParity->currentText(),
                                          m_cmbData->currentText(), m_cmbStop->currentText()}
                                  .join(QLatin1Char(','));
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txt485ID && event->type() == QEvent::FocusOut)
        onStationEdited();
    return QWidget::eventFilter(watched, event);
}

void Form1::onStationEdited()
{
    const double v = readNumber(m_txt485ID->text());
    if (v < 1) {
        m_txt485ID->setText(QStringLiteral("1"));
        m_settings.stationId = 1;
    } else if (v > 999) {
        m_txt485ID->setText(QStringLiteral("999"));
        m_settings.stationId = 999;
    } else {
        m_settings.stationId = roundToInt32(v);
    }
}

bool Form1::openPort()
{
    m_port->setCommPort(m_settings.portNumber);
    m_port->setSettings(m_settings.commSettings);
    m_port->setInputMode(SerialLink::InputMode::Binary);
    if (m_port->setPortOpen(true))
        return true;
    Messages::show(this, Messages::portOpenFailed(m_settings.portNumber, m_port->errorString()));
    return false;
}

void Form1::onPortButton()
{
    if (m_shownOpen) {
        m_port->setPortOpen(false);
        showClosed();
        return;
    }
    if (!openPort())
        return;
    showOpen();
    m_lblFW_Ver->clear();
    m_exchange->sendAssembled(buildRequestFrame(m_settings.stationId, "WHO"));
}

void Form1::showOpen()
{
    m_shownOpen = true;
    m_cmdPortOpen->setText(QStringLiteral("Port Close"));
    m_fraRead->setEnabled(true);
    m_fraWrite->setEnabled(true);
}

void Form1::showClosed()
{
    m_shownOpen = false;
    m_exchange->responseTimer().stop();
    m_cmdPortOpen->setText(QStringLiteral("Port Open"));
    m_fraRead->setEnabled(false);
    m_fraWrite->setEnabled(false);
}

void Form1::onPortLost()
{
    showClosed();
    Messages::show(this, Messages::portLost(m_port->commPort(), m_port->errorString()));
}

void Form1::onWhoFrame(const QByteArray &frame)
{
    const std::optional<QString> version =
        firmwareVersionText(AnsiText::decode(responsePayload(frame)));
    if (!version)
        return;
    m_lblFW_Ver->setText(*version);
    m_settings.firmwareVersion = readNumber(*version);
}

void Form1::runCommand(const QString &command)
{
    const PortHandover::WindowMaker make = commandWindowMaker(command, m_settings, this);
    if (!make)
        return;
    // The main window's own request is abandoned with its port.
    m_exchange->responseTimer().stop();
    if (!PortHandover::run(*m_port, make)) {
        // The command window had no device to give back, so the main window's port stays
        // closed and says so.
        showClosed();
        return;
    }
    if (!openPort())
        showClosed();
}

void Form1::closeEvent(QCloseEvent *event)
{
    m_port->setPortOpen(false);
    event->accept();
}
