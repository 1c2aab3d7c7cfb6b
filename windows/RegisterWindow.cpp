/*
 * Builds a window for reading, and where described writing, registers over the link, laid out from
 * a RegisterWindowDescription. A click on a read or write button checks the number boxes, turns
 * them into address fields and sends a request through exchange(); the reply comes back later
 * through blockReceived to showBlock(), which fills the value fields or the grid. m_boxes ties
 * these steps together: it keeps the order of the description's boxes, with the register number
 * last, and checks, addresses and tab order rely on that.
 */
#include "windows/RegisterWindow.h"

#include "link/NumberText.h"
#include "windows/Messages.h"
#include "windows/RegisterGrid.h"
#include "windows/ValueField.h"
#include "windows/WindowMetrics.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A number box as every register window has it: centred text, its caption its buddy.
QLineEdit *makeNumberBox(QWidget *parent, const NumberBoxDescription &box)
{
    auto *edit = new QLineEdit(box.initialText, parent);
    edit->setObjectName(box.objectName);
    edit->setAlignment(Qt::AlignCenter);
    if (box.maxLength > 0)
        edit->setMaxLength(box.maxLength);
    // Room for two digits more than expected: a limit of 3 counts as 4 and gives the width of six
    // zeros, no limit counts as 6 and gives eight.
    const int digits = box.maxLength > 0 ? std::max(box.maxLength, 4) : 6;
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(digits + 2, u'0')) + 12);
    return edit;
}
} // namespace

// The base class is initialized first, so inBufferSize is read before the move empties
// `description`; the body has to use m_description.
RegisterWindow::RegisterWindow(const LinkSettings &settings, QWidget *parent,
                               RegisterWindowDescription description)
    : CommandWindow(settings, parent, description.inBufferSize),
      m_description(std::move(description))
{
    setObjectName(m_description.objectName);
    setWindowTitle(m_description.caption);
    setDiscardAfterTimeout(m_description.discardAfterTimeout);

    auto *layout = new QVBoxLayout(this);
    // The order of these calls matters: the first adds the leading boxes and makes m_close, the
    // second appends the register box and makes m_read, and the lines below need them.
    buildTopRow(layout);
    buildOneRegisterFrame(layout);
    buildAllRegisterFrame(layout);
    if (!m_description.closeAtTop) {
        auto *bottom = new QHBoxLayout;
        bottom->addWidget(m_close, 1);
        layout->addLayout(bottom);
    }
    // Only the grid gains from more room, so a window without one stays at the size of its
    // contents.
    if (!m_description.grid)
        layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter in a number box reads, Enter in "Write Value" writes; Escape closes as "Close".
    for (QLineEdit *edit : std::as_const(m_boxes))
        connect(edit, &QLineEdit::returnPressed, m_read, &QPushButton::click);
    connect(m_read, &QPushButton::clicked, this, &RegisterWindow::onRead);
    connect(m_close, &QPushButton::clicked, this, &RegisterWindow::accept);
    chainTabs();
    connect(&exchange(), &Exchange::blockReceived, this, &RegisterWindow::showBlock);
}

void RegisterWindow::buildTopRow(QVBoxLayout *layout)
{
    const RegisterWindowDescription &d = m_description;
    // Boxes above the frames (pattern, segment), captions to their left.
    auto *top = new QHBoxLayout;
    // Stops one short: the last box is the register number, which belongs to the frame below. Of
    // three boxes, 0 and 1 go here. The description must list at least one box, since last() is
    // taken later.
    for (int i = 0; i + 1 < d.boxes.size(); ++i) {
        QLineEdit *edit = makeNumberBox(this, d.boxes[i]);
        top->addWidget(makeCaption(this, d.boxes[i].caption, edit));
        top->addWidget(edit);
        top->addSpacing(12);
        m_boxes << edit;
    }
    top->addStretch();
    m_close = makeButton(this, QStringLiteral("cmdClose"), QStringLiteral("Close"));
    if (d.closeAtTop)
        top->addWidget(m_close);
    if (d.boxes.size() > 1 || d.closeAtTop)
        layout->addLayout(top);
    else
        delete top; // nothing above the frames, and a layout nobody holds would leak
}

void RegisterWindow::buildOneRegisterFrame(QVBoxLayout *layout)
{
    const RegisterWindowDescription &d = m_description;
    auto *oneRead = new QGroupBox(d.oneReadCaption, this);
    oneRead->setObjectName(QStringLiteral("fraOneRead"));
    auto *one = new QGridLayout(oneRead);
    QLineEdit *registerBox = makeNumberBox(oneRead, d.boxes.last());
    m_boxes << registerBox;
    m_read = makeButton(oneRead, QStringLiteral("cmdRead"), QStringLiteral("Read"));
    m_readValue = makeValueField(oneRead, d.readValueName, Qt::AlignCenter);
    one->addWidget(makeCaption(oneRead, d.boxes.last().caption, registerBox), 0, 0);
    one->addWidget(registerBox, 1, 0);
    one->addWidget(m_read, 1, 1);
    one->addWidget(makeCaption(oneRead, QStringLiteral("Read Value"), m_readValue), 0, 2);
    one->addWidget(m_readValue, 1, 2);
    if (d.hasRealValue) {
        m_realValue = makeValueField(oneRead, d.realValueName, Qt::AlignCenter);
        one->addWidget(makeCaption(oneRead, QStringLiteral("Real Value"), m_realValue), 0, 3);
        one->addWidget(m_realValue, 1, 3);
        m_readValue->setMinimumWidth(110);
        m_realValue->setMinimumWidth(110);
        one->setColumnStretch(2, 1);
        one->setColumnStretch(3, 1);
    } else {
        m_readValue->setMinimumWidth(twipsToPixelsX(this, 5000));
        one->setColumnStretch(2, 1);
    }
    if (d.writes) {
        m_writeValue = new QLineEdit(oneRead);
        m_writeValue->setObjectName(d.writeValueName);
        m_writeValue->setAlignment(Qt::AlignCenter);
        if (d.writeValueMaxLength > 0)
            m_writeValue->setMaxLength(d.writeValueMaxLength);
        m_write = makeButton(oneRead, QStringLiteral("cmdWrite"), QStringLiteral("Write"));
        one->addWidget(makeCaption(oneRead, QStringLiteral("Write Value"), m_writeValue), 2, 2, 1,
                       d.hasRealValue ? 2 : 1);
        one->addWidget(m_write, 3, 1);
        one->addWidget(m_writeValue, 3, 2, 1, d.hasRealValue ? 2 : 1);
        connect(m_write, &QPushButton::clicked, this, &RegisterWindow::onWrite);
        // Enter goes through the button's click(), so a disabled button stops it as well.
        connect(m_writeValue, &QLineEdit::returnPressed, m_write, &QPushButton::click);
    }
    layout->addWidget(oneRead);
}

void RegisterWindow::buildAllRegisterFrame(QVBoxLayout *layout)
{
    if (!m_description.grid) {
        layout->addStretch();
        return;
    }
    auto *allRead = new QGroupBox(QStringLiteral("All Read"), this);
    allRead->setObjectName(QStringLiteral("fraAllRead"));
    auto *all = new QVBoxLayout(allRead);
    m_allRead = makeButton(allRead, QStringLiteral("cmdAllRead"), QStringLiteral("All Read"));
    all->addWidget(m_allRead, 0, Qt::AlignLeft);
    const RegisterGrid grid =
        RegisterGrid::make(allRead, *m_description.grid, m_description.allRegisterCount);
    m_grid = grid.view;
    m_model = grid.model;
    all->addWidget(m_grid, 1);
    layout->addWidget(allRead, 1);
    connect(m_allRead, &QPushButton::clicked, this, &RegisterWindow::onAllRead);
}

void RegisterWindow::chainTabs()
{
    // Tab follows the window top to bottom, left to right; "Close" was made before the frames.
    QList<QWidget *> order(m_boxes.begin(), m_boxes.end() - 1);
    if (m_description.closeAtTop)
        order << m_close;
    order << m_boxes.last() << m_read;
    // The button stands in the column left of its field, so it comes first.
    if (m_write)
        order << m_write << m_writeValue;
    if (m_grid)
        order << m_allRead << m_grid;
    if (!m_description.closeAtTop)
        order << m_close;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The window opens with its first box ready for digits, not with "Close" made first.
    order.first()->setFocus();
}

int RegisterWindow::readValueColumn() const
{
    // Raw values go right after the names: two name columns make it column 2, and real values
    // follow in column 3.
    return m_model ? m_model->nameColumns() : 0;
}

double RegisterWindow::boxNumber(int box) const
{
    return readNumber(m_boxes[box]->text());
}

// Runs the checks in the order listed and stops at the first that fails, so the user sees one
// message at a time. Both bounds are allowed values: for 1 to 512, 0 gets the low message and 513
// the high one. With wholeNumber the value compared is the one addresses() will send.
bool RegisterWindow::passes(const QList<BoxCheck> &checks)
{
    for (const BoxCheck &check : checks) {
        QLineEdit *edit = m_boxes[check.box];
        QString message;
        bool focus = false;
        if (edit->text().isEmpty()) {
            message = check.emptyMessage;
            focus = check.focusOnEmpty;
        } else if (const double v = check.wholeNumber ? roundToInt32(readNumber(edit->text()))
                                                      : readNumber(edit->text());
                   v < check.low) {
            message = check.lowMessage;
            focus = check.focusOnLow;
        } else if (v > check.high) {
            message = check.highMessage;
            focus = check.focusOnHigh;
        } else {
            continue;
        }
        Messages::show(this, message);
        if (focus)
            edit->setFocus();
        return false;
    }
    return true;
}

// Gives the numbers in box order, register last. Boxes holding 5 and 12 give {5, 12}; an override
// replaces just the 12, whatever the register box holds.
QList<int> RegisterWindow::addresses(std::optional<int> registerOverride) const
{
    QList<int> values;
    for (int i = 0; i < m_boxes.size(); ++i)
        values << roundToInt32(boxNumber(i));
    if (registerOverride)
        values.last() = *registerOverride;
    return values;
}

void RegisterWindow::onRead()
{
    if (!passes(m_description.readChecks))
        return;
    // Cleared before sending, so that an old value cannot pass for the new register's if no reply
    // comes.
    showValue(m_readValue, {});
    if (m_realValue)
        showValue(m_realValue, {});
    const QList<int> fields = addresses();
    const RegisterFrames &frames = m_description.frames;
    exchange().sendFixedLength(frames.readRequest(linkSettings().stationId, fields),
                               frames.readReplyLength(fields.last()), int(fields.size()));
}

void RegisterWindow::onAllRead()
{
    if (passes(m_description.allReadChecks))
        requestAll();
}

// Does no checking of its own; the boxes must have passed before this is called.
void RegisterWindow::requestAll()
{
    const RegisterFrames &frames = m_description.frames;
    const QList<int> fields = addresses(AllRegisters);
    exchange().sendFixedLength(frames.readRequest(linkSettings().stationId, fields),
                               frames.readReplyLength(AllRegisters), int(fields.size()));
}

void RegisterWindow::onWrite()
{
    if (!passes(m_description.readChecks))
        return;
    const QList<int> fields = addresses();
    // No request means the entry was refused and the user has been told, so nothing is sent.
    if (const std::optional<QByteArray> request = writeRequest(fields))
        exchange().sendFixedLength(*request, m_description.frames.writeReplyLength,
                                   int(fields.size()));
}

// Turns the entry, in the units of the current register, into a data word. The conversion depends
// on the register number, so it is fetched anew for each write.
std::optional<QByteArray> RegisterWindow::writeRequest(const QList<int> &addresses)
{
    const RegisterConversion conversion = m_description.conversion(registerNumber());
    const std::int32_t raw = conversion.rawFromEntry(m_writeValue->text());
    // Has to come before the cast to quint16, which keeps the low 16 bits: 65536 would turn into
    // 0.
    if (!isDataWord(raw)) {
        Messages::show(this, Messages::writeValueOutOfRange(conversion.rangeText()));
        return std::nullopt;
    }
    return m_description.frames.writeRequest(linkSettings().stationId, addresses,
                                             static_cast<quint16>(raw));
}

void RegisterWindow::showBlock(const QByteArray &block)
{
    const RegisterFrames &frames = m_description.frames;
    // A window that writes reads its replies with writerReadReply() and shows one word at most; a
    // block that yields none leaves the fields as they are.
    if (m_description.writes) {
        if (const std::optional<quint16> word = frames.writerReadReply(block))
            showOneWord(*word);
        return;
    }
    const std::optional<RegisterReadReply> reply = frames.readReply(block);
    if (!reply)
        return;
    if (!reply->allRegisters) {
        if (!reply->words.isEmpty())
            showOneWord(reply->words.first());
        return;
    }
    showAllWords(reply->words);
}

void RegisterWindow::showOneWord(quint16 raw)
{
    showValue(m_readValue, QString::number(raw));
    if (m_realValue)
        showValue(m_realValue, m_description.conversion(registerNumber()).realText(raw));
}

void RegisterWindow::showAllWords(const QList<quint16> &words)
{
    if (!m_model)
        return;
    QStringList raws;
    QStringList reals;
    raws.reserve(words.size());
    reals.reserve(words.size());
    // Word 0 belongs to register 1, so each conversion is looked up with j + 1.
    for (int j = 0; j < words.size(); ++j) {
        raws << QString::number(words[j]);
        reals << m_description.conversion(j + 1).realText(words[j]);
    }
    const int column = readValueColumn();
    // Whole columns are set at once, so 512 words cost two change notifications at most instead of
    // one per cell. A reply shorter than the grid leaves the rows below with their earlier texts.
    m_model->setTexts(column, 0, raws);
    if (m_description.hasRealValue)
        m_model->setTexts(column + 1, 0, reals);
}
