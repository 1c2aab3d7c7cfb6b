#include "monitor/frmRCV.h"

#include "windows/ValueField.h"
#include "windows/ValueFieldAccessible.h"
#include "windows/WindowMetrics.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {
const QColor LitColour(255, 0, 0);

// A column heading, centred over the column's fields.
QLabel *columnCaption(QWidget *parent, const QString &text, int width)
{
    auto *caption = new QLabel(text, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    caption->setFixedWidth(width);
    return caption;
}
} // namespace

frmRCV::frmRCV(const LinkSettings &settings, QWidget *parent)
    : CommandWindow(settings, parent), m_replyLength(rcvReplyLength(settings.firmwareVersion))
{
    setObjectName(QStringLiteral("frmRCV"));
    setWindowTitle(QStringLiteral("RCV"));
    m_buttonFace = palette().color(QPalette::Button);

    // The rows live on a page of their own, not in a layout of the window, so that the short
    // window cuts off the rows below "DI" instead of squeezing them. Rows sit on a fixed grid
    // of 375 twips under a 900-twip head, so the 5400-twip window ends right under "DI" and
    // the tall one holds every row.
    constexpr int HeadTwips = 900;
    constexpr int ButtonsTwips = 540;
    constexpr int RowTwips = 375;
    const auto rowTop = [this](int k) {
        return twipsToPixelsY(this, HeadTwips + k * RowTwips);
    };
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("fraValues"));
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(8, 0, 8, 0);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(6);

    m_read = makeButton(page, QStringLiteral("cmdRead"), QStringLiteral("Read"));
    m_close = makeButton(page, QStringLiteral("cmdClose"), QStringLiteral("Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_read);
    buttons->addStretch();
    buttons->addWidget(m_close);
    grid->addLayout(buttons, 0, 0, 1, 3);
    grid->setRowMinimumHeight(0, twipsToPixelsY(this, ButtonsTwips));

    const int fieldWidth = fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12;
    const int fieldHeight = rowTop(1) - rowTop(0) - 3;
    grid->addWidget(columnCaption(page, QStringLiteral("Read Value"), fieldWidth), 1, 1);
    grid->addWidget(columnCaption(page, QStringLiteral("Real Value"), fieldWidth), 1, 2,
                    Qt::AlignLeft);
    grid->setRowMinimumHeight(1, rowTop(0) - twipsToPixelsY(this, ButtonsTwips));

    for (std::size_t k = 0; k < CurrentValueRows.size(); ++k) {
        const CurrentValueRow &row = CurrentValueRows[k];
        Row &widgets = m_rows[k];
        const int gridRow = static_cast<int>(k) + 2;
        grid->setRowMinimumHeight(gridRow, rowTop(int(k) + 1) - rowTop(int(k)));
        widgets.readValue =
            makeValueField(page, QStringLiteral("lblReadValue_%1").arg(k), Qt::AlignRight);
        widgets.readValue->setFixedSize(fieldWidth, fieldHeight);
        const QString label = QString::fromLatin1(row.label);
        grid->addWidget(makeCaption(page, label, widgets.readValue), gridRow, 0);
        // Two fields share the row caption, so each is named by the row and its column.
        widgets.readValue->setAccessibleName(label + QStringLiteral(" Read Value"));
        grid->addWidget(widgets.readValue, gridRow, 1);
        if (row.kind == CurrentValueKind::Bits) {
            grid->addWidget(makeBitCells(page, row, widgets, fieldHeight), gridRow, 2);
        } else {
            widgets.realValue =
                makeValueField(page, QStringLiteral("lblRealValue_%1").arg(k), Qt::AlignRight);
            widgets.realValue->setFixedSize(fieldWidth, fieldHeight);
            widgets.realValue->setAccessibleName(label + QStringLiteral(" Real Value"));
            grid->addWidget(widgets.realValue, gridRow, 2, Qt::AlignLeft);
        }
    }

    page->adjustSize();
    // The window's height cuts the rows off; a screen smaller still makes what is left scroll.
    auto *window = new QWidget(this);
    page->setParent(window);
    window->setFixedSize(page->width(),
                         twipsToPixelsY(this, rcvWindowHeightTwips(settings.firmwareVersion)));
    placeScrollingPage(this, window);

    connect(m_read, &QPushButton::clicked, this, &frmRCV::onRead);
    connect(m_close, &QPushButton::clicked, this, &frmRCV::accept);
    connect(&exchange(), &Exchange::blockReceived, this, &frmRCV::onBlockReceived);
}

QWidget *frmRCV::makeBitCells(QWidget *parent, const CurrentValueRow &row, Row &widgets,
                              int cellHeight)
{
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    const int cellWidth = fontMetrics().horizontalAdvance(QStringLiteral("000")) + 8;
    const int groupSize = row.groupCaptions[0] ? row.cellCount / 2 : row.cellCount;
    QString group;
    for (int i = 0; i < row.cellCount; ++i) {
        if (row.groupCaptions[0] && i % groupSize == 0) {
            if (i > 0)
                line->addSpacing(8);
            group = QString::fromLatin1(row.groupCaptions[i / groupSize]);
            auto *caption = new QLabel(group, box);
            caption->setTextFormat(Qt::PlainText);
            line->addWidget(caption);
        }
        QLabel *cell = makeValueField(
            box, QStringLiteral("%1_%2").arg(QString::fromLatin1(row.cellName)).arg(i));
        cell->setText(currentBitCellText(row, i));
        // A cell tells its state by colour alone; its name says which bit it is, and its
        // checked state whether it is lit.
        const QStringList parts = {QString::fromLatin1(row.label), group, cell->text()};
        cell->setAccessibleName(parts.filter(QRegularExpression(QStringLiteral("."))).join(u' '));
        cell->setFixedSize(cellWidth, cellHeight);
        cell->setAutoFillBackground(true);
        setLit(cell, false);
        line->addWidget(cell);
        widgets.cells << cell;
    }
    line->addStretch();
    return box;
}

void frmRCV::onRead()
{
    exchange().sendFixedLength(buildRcvRequest(linkSettings().stationId), m_replyLength);
}

void frmRCV::onBlockReceived(const QByteArray &block)
{
    for (std::size_t k = 0; k < CurrentValueRows.size(); ++k) {
        const CurrentValueRow &row = CurrentValueRows[k];
        // Rows the reply does not carry are cleared, never read from the bytes that follow.
        showRow(row, m_rows[k],
                currentValueInReply(row, m_replyLength) ? currentValueAt(block, row)
                                                        : std::nullopt);
    }
}

void frmRCV::showRow(const CurrentValueRow &row, Row &widgets, std::optional<quint16> value)
{
    showValue(widgets.readValue, value ? QString::number(*value) : QString());
    if (widgets.realValue)
        showValue(widgets.realValue, value ? currentRealText(row, *value) : QString());
    for (int i = 0; i < widgets.cells.size(); ++i)
        setLit(widgets.cells[i], value && currentBitLit(row, *value, i));
}

void frmRCV::setLit(QLabel *cell, bool lit)
{
    QPalette palette = cell->palette();
    palette.setColor(QPalette::Window, lit ? LitColour : m_buttonFace);
    cell->setPalette(palette);
    ValueFieldAccessible::setLit(cell, lit);
}
