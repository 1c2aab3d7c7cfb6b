/*
 * Builds the main window and lends its port to the windows behind the buttons. The selectors write
 * the user's choices into m_settings, from which the port is opened and the other windows are
 * made. Opening the port unlocks the button frames and sends WHO, whose answer fills in the
 * firmware version; runWindow() hands the port over and opens it again afterwards. m_shownOpen,
 * the port button's text and the three frames change together in showOpen() and showClosed(), so a
 * path that ends without a port has to go through showClosed().
 */
#include "app/Form1.h"

#include "app/CommandWindows.h"
#include "app/PortSelector.h"
#include "link/AnsiText.h"
#include "link/FirmwareVersion.h"
#include "link/Frame.h"
#include "link/NumberText.h"
#include "windows/Messages.h"
#include "windows/PortHandover.h"
#include "windows/ValueField.h"
#include "windows/WindowMetrics.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
QGroupBox *commandFrame(QWidget *parent, const QString &title, const QString &objectName)
{
    auto *frame = new QGroupBox(title, parent);
    frame->setObjectName(objectName);
    // Locked until showOpen(), because the buttons inside hand over an open port.
    frame->setEnabled(false);
    return frame;
}
} // namespace

Form1::Form1(QWidget *parent, std::span<const ToolWindowEntry> tools)
    : QWidget(parent), m_link(this, {[this] { showClosed(); }, {}})
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("VQ742 Sample"));
    connect(&m_link.exchange(), &Exchange::frameCompleted, this, &Form1::onWhoFrame);

    m_cmbPort = new PortSelector(this);
    m_cmbPort->setObjectName(QStringLiteral("cmbPort"));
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
    // Lets eventFilter() see the box lose its focus, which is when the station number is taken.
    m_txt485ID->installEventFilter(this);

    m_cmdPortOpen = makeButton(this, QStringLiteral("cmdPortOpen"), QStringLiteral("Port Open"));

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
    // The form layout belongs to no widget until here. Adding it to the group box's layout makes
    // the fields, created as children of this window, children of the box.
    setupLayout->addLayout(setupForm);
    setupLayout->addWidget(m_cmdPortOpen);

    m_fraRead = commandFrame(this, QStringLiteral("Read"), QStringLiteral("fraRead"));
    m_fraWrite = commandFrame(this, QStringLiteral("Write"), QStringLiteral("fraWrite"));
    // Each frame holds its commands' buttons two to a row, in the table's order.
    auto *readGrid = new QGridLayout(m_fraRead);
    auto *writeGrid = new QGridLayout(m_fraWrite);
    for (const CommandWindowEntry &entry : commandWindows()) {
        const bool read = entry.group == CommandGroup::Read;
        QGridLayout *grid = read ? readGrid : writeGrid;
        const QString name = QString::fromLatin1(entry.command);
        QPushButton *button =
            makeButton(read ? m_fraRead : m_fraWrite, QStringLiteral("cmd") + name, name);
        // The lambda refers to the table's own row, so that table has to outlast this window.
        // m_settings is read at the click, so the window is made with the settings as they stand
        // then.
        connect(button, &QPushButton::clicked, this,
                [this, &entry] { runWindow(commandWindowMaker(entry, m_settings, this)); });
        // Taken before the button is added, so it is the new button's index: the fifth button has
        // i = 4 and goes to row 2, column 0.
        const int i = grid->count();
        grid->addWidget(button, i / 2, i % 2);
    }
    // The fleet's work, in windows that take the port over as the command windows do.
    m_fraTools = commandFrame(this, QStringLiteral("Tools"), QStringLiteral("fraTools"));
    auto *toolsGrid = new QGridLayout(m_fraTools);
    for (const ToolWindowEntry &entry : tools) {
        const QString caption = QString::fromLatin1(entry.caption);
        QPushButton *button = makeButton(m_fraTools, QStringLiteral("cmd") + caption, caption);
        // The maker is copied, so the button does not depend on the span after construction. The
        // inner lambda copies m_settings at the click, which fixes the window's settings before
        // the port changes hands.
        connect(button, &QPushButton::clicked, this, [this, make = entry.make] {
            runWindow([make, settings = m_settings, this] { return make(settings, this); });
        });
        const int i = toolsGrid->count();
        toolsGrid->addWidget(button, i / 2, i % 2);
    }

    m_lblFW_Ver = makeValueField(this, QStringLiteral("lblFW_Ver"));
    QLabel *versionCaption = makeCaption(this, QStringLiteral("F/W Version"), m_lblFW_Ver);
    versionCaption->setAlignment(Qt::AlignCenter);

    QPushButton *quit = makeButton(this, QStringLiteral("cmdQuit"), QStringLiteral("Quit"));

    // On a page of its own, so that a screen too small for the window (1366 x 768 at 200 %)
    // makes it scroll rather than hide the Write frame and "Quit" below the screen's edge.
    auto *page = new QWidget(this);
    // A layout makes the widgets it is given children of the widget it manages, so everything
    // added below moves from this window onto the page and scrolls with it.
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(setup);
    layout->addWidget(m_fraRead);
    layout->addWidget(m_fraWrite);
    layout->addWidget(m_fraTools);
    layout->addWidget(versionCaption);
    layout->addWidget(m_lblFW_Ver);
    layout->addWidget(quit);
    page->adjustSize();
    placeScrollingPage(this, page);

    // activated() reports the user's own picks only, so code that sets an index has to update
    // m_settings itself. mid(3) drops the letters COM: "COM12" gives 12.
    connect(m_cmbPort, &QComboBox::activated, this,
            [this] { m_settings.portNumber = m_cmbPort->currentText().mid(3).toInt(); });
    for (QComboBox *part : {m_cmbBaud, m_cmbParity, m_cmbData, m_cmbStop})
        connect(part, &QComboBox::activated, this, &Form1::onBaudPartPicked);
    connect(m_cmbProtocol, &QComboBox::activated, this,
            [this] { m_settings.protocolName = m_cmbProtocol->currentText(); });
    connect(m_cmdPortOpen, &QPushButton::clicked, this, &Form1::onPortButton);
    connect(quit, &QPushButton::clicked, this, &Form1::close);
    // The keyboard's way out besides the window manager's: Ctrl+Q presses "Quit".
    auto *quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quitKey, &QShortcut::activated, quit, &QPushButton::click);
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
    // Joined in the order baud rate, parity, data bits, stop bits, for instance "115200,N,8,1".
    // All four are read again whichever was picked, so the text always matches the selectors.
    m_settings.commSettings = QStringList{m_cmbBaud->currentText(), m_cmbParity->currentText(),
                                          m_cmbData->currentText(), m_cmbStop->currentText()}
                                  .join(QLatin1Char(','));
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // Acting on the loss of focus and not on each key leaves a half-typed number alone. The event
    // is only watched; the box still gets it.
    if (watched == m_txt485ID && event->type() == QEvent::FocusOut)
        onStationEdited();
    return QWidget::eventFilter(watched, event);
}

void Form1::onStationEdited()
{
    // The limits are tested on the double, before the conversion to an integer, so a number too
    // large for one still ends as 999. 0 becomes 1 and 1500 becomes 999, in the box and in the
    // settings alike; a number within the limits is stored rounded while the box keeps the text as
    // typed.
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

void Form1::onPortButton()
{
    if (m_shownOpen) {
        m_link.port().setPortOpen(false);
        showClosed();
        return;
    }
    // The window still shows the closed state here, so a failed open leaves nothing to undo.
    if (!m_link.open(m_settings))
        return;
    showOpen();
    // Blanked before WHO goes out, so that an unanswered request leaves the field empty and not
    // showing the version of the controller connected before.
    showValue(m_lblFW_Ver, {});
    m_link.exchange().sendAssembled(buildRequestFrame(m_settings.stationId, "WHO"));
}

void Form1::showOpen()
{
    m_shownOpen = true;
    m_cmdPortOpen->setText(QStringLiteral("Port Close"));
    m_fraRead->setEnabled(true);
    m_fraWrite->setEnabled(true);
    m_fraTools->setEnabled(true);
}

// Reached from the port button, from the callback given to m_link and from runWindow(). Each step
// sets a fixed state, so a second call changes nothing.
void Form1::showClosed()
{
    m_shownOpen = false;
    // A closed port brings no answer, so the wait for one ends with it.
    m_link.exchange().responseTimer().stop();
    m_cmdPortOpen->setText(QStringLiteral("Port Open"));
    m_fraRead->setEnabled(false);
    m_fraWrite->setEnabled(false);
    m_fraTools->setEnabled(false);
}

void Form1::onWhoFrame(const QByteArray &frame)
{
    // Runs for every frame the exchange completes; one without a version in it leaves the field
    // and the settings as they were.
    const std::optional<QString> version =
        firmwareVersionText(AnsiText::decode(responsePayload(frame)));
    if (!version)
        return;
    showValue(m_lblFW_Ver, *version);
    // Windows made from now on get the version as a number with their copy of the settings.
    m_settings.firmwareVersion = readNumber(*version);
}

// Gives the port to the window `makeWindow` makes and takes it back afterwards. The response timer
// is stopped first, or it could run out for the unanswered WHO while the other window has the
// port.
void Form1::runWindow(const PortHandover::WindowMaker &makeWindow)
{
    // The main window's own request is abandoned with its port.
    m_link.exchange().responseTimer().stop();
    if (!PortHandover::run(m_link.port(), makeWindow)) {
        // The command window had no device to give back, so the main window's port stays
        // closed and says so.
        showClosed();
        return;
    }
    // The frames still show the open state from before, so only a failure needs a change. WHO is
    // not sent again, and the version shown stays.
    if (!m_link.open(m_settings))
        showClosed();
}

void Form1::closeEvent(QCloseEvent *event)
{
    m_link.port().setPortOpen(false);
    event->accept();
}
