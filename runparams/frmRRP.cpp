/*
 * Shows run-parameter registers in two frames, one for a single register and one with a row for
 * each register the firmware has. The base window sends the single read, and All Read sends the
 * same request with register 0. Both replies arrive in onBlockReceived, where the parsed reply
 * itself, not the button pressed, decides which frame is filled. The constructor builds the rows
 * in register order, and the reply handler relies on that order to find them. It also freezes the
 * size of the page and of the visible value fields, which has to wait until the contents are
 * complete.
 */
#include "runparams/frmRRP.h"

#include "runparams/RunParamFrames.h"
#include "runparams/RunParamRegisters.h"
#include "windows/Messages.h"
#include "windows/ValueField.h"
#include "windows/WindowMetrics.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Window and "All Read" frame heights in twips, for 13 and for 16 registers.
struct Heights
{
    int window;
    int allReadFrame;
};
// A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel: 8385 is 559 pixels and 5535
// is 369.
constexpr Heights Heights13 = {8385, 5535};
constexpr Heights Heights16 = {9480, 6615};
} // namespace

frmRRP::frmRRP(const LinkSettings &settings, QWidget *parent)
    : RunParamWindow(settings, parent, Messages::selectRegNo())
{
    setObjectName(QStringLiteral("frmRRP"));
    setWindowTitle(QStringLiteral("RRP"));

    m_fraOneRead = new QGroupBox(QStringLiteral("One Read"), this);
    m_fraOneRead->setObjectName(QStringLiteral("fraOneRead"));
    descriptionField()->setMinimumWidth(180);
    readValueField()->setMinimumWidth(90);
    realValueField()->setMinimumWidth(90);
    auto *oneRead = new QGridLayout(m_fraOneRead);
    oneRead->addWidget(makeCaption(m_fraOneRead, QStringLiteral("RegNo"), regNo()), 0, 0);
    // The base window created the selector and its fields as its own children; adding them to this
    // layout moves them into the group box.
    oneRead->addWidget(regNo(), 1, 0);
    oneRead->addWidget(makeCaption(m_fraOneRead, QStringLiteral("Description"), descriptionField()),
                       0, 1);
    oneRead->addWidget(descriptionField(), 1, 1);
    oneRead->addWidget(readButton(), 1, 2);
    oneRead->addWidget(makeCaption(m_fraOneRead, QStringLiteral("Read Value"), readValueField()), 2,
                       0);
    oneRead->addWidget(readValueField(), 3, 0);
    oneRead->addWidget(makeCaption(m_fraOneRead, QStringLiteral("Real Value"), realValueField()), 2,
                       1);
    oneRead->addWidget(realValueField(), 3, 1);
    oneRead->setColumnStretch(1, 1);

    m_fraAllRead = new QGroupBox(QStringLiteral("All Read"), this);
    m_fraAllRead->setObjectName(QStringLiteral("fraAllRead"));
    m_allRead = makeButton(m_fraAllRead, QStringLiteral("cmdAllRead"), QStringLiteral("All Read"));
    auto *allRead = new QGridLayout(m_fraAllRead);
    allRead->setVerticalSpacing(2);
    allRead->addWidget(m_allRead, 0, 0, Qt::AlignLeft);
    auto *readHeader = new QLabel(QStringLiteral("Read Value"), m_fraAllRead);
    readHeader->setObjectName(QStringLiteral("lblReadValueHeader"));
    readHeader->setAlignment(Qt::AlignCenter);
    auto *realHeader = new QLabel(QStringLiteral("Real Value"), m_fraAllRead);
    realHeader->setObjectName(QStringLiteral("lblRealValueHeader"));
    realHeader->setAlignment(Qt::AlignCenter);
    allRead->addWidget(readHeader, 0, 1, Qt::AlignBottom);
    allRead->addWidget(realHeader, 0, 2, Qt::AlignBottom);
    // Rows are made for all 16 registers whatever the firmware; those the controller lacks are
    // hidden below.
    for (const RunParamRegister &reg : RunParamRegisterTable) {
        const QString number = QString::number(reg.number);
        Row row;
        row.readValue = makeValueField(m_fraAllRead, QStringLiteral("lblAllReadValue") + number,
                                       Qt::AlignRight);
        row.realValue = makeValueField(m_fraAllRead, QStringLiteral("lblAllRealValue") + number,
                                       Qt::AlignRight);
        row.label = makeCaption(m_fraAllRead, QString::fromLatin1(reg.rowLabel), row.readValue);
        row.label->setObjectName(QStringLiteral("lblAllReadName") + number);
        // Each field is captioned by its row and its column heading together.
        row.readValue->setAccessibleName(row.label->text() + QStringLiteral(" Read Value"));
        row.realValue->setAccessibleName(row.label->text() + QStringLiteral(" Real Value"));
        row.readValue->setMinimumWidth(90);
        row.realValue->setMinimumWidth(90);
        // Grid row 0 holds the button and the headings, so a register's number is also its grid
        // row.
        allRead->addWidget(row.label, reg.number, 0);
        allRead->addWidget(row.readValue, reg.number, 1);
        allRead->addWidget(row.realValue, reg.number, 2);
        // With 13 registers, rows 14 to 16 are hidden, and a grid layout gives hidden widgets no
        // space.
        const bool present = reg.number <= registerCount();
        row.label->setVisible(present);
        row.readValue->setVisible(present);
        row.realValue->setVisible(present);
        // Appended in table order, so register r is found at m_rows[r - 1].
        m_rows.append(row);
    }
    // The row after the last register takes up spare height, which keeps the register rows close
    // together.
    allRead->setRowStretch(MaxRunParamCount + 1, 1);
    allRead->setColumnStretch(1, 1);
    allRead->setColumnStretch(2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closeButton());
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_fraOneRead);
    layout->addWidget(m_fraAllRead);
    layout->addStretch();
    layout->addLayout(buttons);

    // runParamCount returns either 13 or 16, so these two sets of heights cover both cases.
    const Heights heights = registerCount() == MaxRunParamCount ? Heights16 : Heights13;
    m_fraAllRead->setFixedHeight(twipsToPixelsY(this, heights.allReadFrame));
    // The width comes from the size hint, so this must follow the filling of both frames.
    page->setFixedSize(page->sizeHint().width(), twipsToPixelsY(this, heights.window));
    // The page's size is fixed, so each value field keeps the size the page gives it: a reply
    // then repaints the fields it changes without laying the page out again.
    page->layout()->activate();
    // The page's layout goes first because it sizes the frames; their own layouts can then size
    // the fields inside them.
    m_fraOneRead->layout()->activate();
    m_fraAllRead->layout()->activate();
    QList<QLabel *> values{readValueField(), realValueField()};
    // Hidden rows are left out, as the layout gives their fields no size worth keeping.
    for (qsizetype i = 0; i < registerCount(); ++i)
        values << m_rows[i].readValue << m_rows[i].realValue;
    for (QLabel *field : values)
        field->setFixedSize(field->size());
    // A screen too small for the rows makes them scroll inside the window.
    placeScrollingPage(this, page);

    // "Close" was made before "All Read"; Tab follows the window from the top down.
    setTabOrder(regNo(), readButton());
    setTabOrder(readButton(), m_allRead);
    setTabOrder(m_allRead, closeButton());

    connect(m_allRead, &QPushButton::clicked, this, &frmRRP::onAllRead);
    connect(&exchange(), &Exchange::blockReceived, this, &frmRRP::onBlockReceived);
}

// Needs no selector text. The rows keep their old values until words from a reply replace them.
void frmRRP::onAllRead()
{
    requestRegister(AllRegisters);
}

void frmRRP::onBlockReceived(const QByteArray &reply)
{
    const std::optional<RegisterReadReply> parsed =
        parseRegisterReadReply(RrpCommand, reply, registerCount());
    // A reply that does not parse leaves the fields as they were.
    if (!parsed)
        return;
    if (!parsed->allRegisters) {
        // The list can be empty, and first() must not be called on an empty list.
        if (!parsed->words.isEmpty())
            showOneRegister(parsed->words.first());
        return;
    }
    // A reply cut short by a newer request fills only the rows whose words arrived.
    for (int r = 1; r <= parsed->words.size(); ++r) {
        const quint16 word = parsed->words[r - 1];
        const Row &row = m_rows[r - 1];
        showValue(row.readValue, QString::number(word));
        // Scaled by the row's own register, not by the selector: a word of 655 in row 11 shows
        // 65.5.
        showValue(row.realValue, runParamRealText(r, word));
    }
}
