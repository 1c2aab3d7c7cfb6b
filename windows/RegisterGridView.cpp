/*
 * Lays a second table view over the left edge of the grid so that its leading columns stay put,
 * and copies selected rows as text. Both views share one model and one selection model, and their
 * vertical scroll bars drive each other, so they show the same rows and the same highlight.
 * Resizing the grid or a frozen column leads to placeFrozenView(), which works out afresh how many
 * columns fit. setGridModel() has to run before there is anything to freeze.
 */
#include "windows/RegisterGridView.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace {
// A cell's text on one line of one cell of a spreadsheet.
QString cellForCopy(QString text)
{
    // A tab would start a new cell and a line break a new row, so each becomes a space; "\r\n"
    // leaves two.
    text.replace(u'\t', u' ');
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}
} // namespace

RegisterGridView::RegisterGridView(QWidget *parent)
    : QTableView(parent), m_frozen(new QTableView(this))
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Pixel steps let scrollTo() treat scroll bar values and cell positions as the same unit.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // The frozen view only shows: focus, keys and assistive technology stay with the grid,
    // whose cells it covers.
    m_frozen->setObjectName(QStringLiteral("frozenColumns"));
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->verticalHeader()->hide();
    m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setWordWrap(false);
    m_frozen->setTextElideMode(Qt::ElideRight);
    m_frozen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_frozen->setSelectionBehavior(QAbstractItemView::SelectRows);
    viewport()->stackUnder(m_frozen);
    m_frozen->hide();

    // Each bar sets the other; the round ends there because a bar already at that value emits no
    // valueChanged.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column < m_frozenColumns)
            placeFrozenView();
    });
}

void RegisterGridView::setGridModel(QAbstractItemModel *model, int frozenColumns)
{
    setModel(model);
    m_frozenColumns = frozenColumns;
    m_frozen->setModel(model);
    // setModel() gives each view a selection model of its own, so the sharing comes after both
    // calls.
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->horizontalHeader()->setHighlightSections(false);
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->setVisible(frozenColumns > 0);
    placeFrozenView();
}

int RegisterGridView::frozenCount() const
{
    // The first name column always; the next ones while the frozen part leaves the values
    // most of the grid (at 200 % on a small screen, a long "Parameter" scrolls with them).
    int count = std::min(m_frozenColumns, 1);
    int width = count > 0 ? columnWidth(0) : 0;
    // With a 500 pixel viewport the limit is 300: columns of 100, 150 and 80 freeze two, since 250
    // fits and 330 does not.
    while (count < m_frozenColumns && width + columnWidth(count) <= viewport()->width() * 3 / 5)
        width += columnWidth(count++);
    return count;
}

int RegisterGridView::frozenWidth() const
{
    int width = 0;
    for (int c = 0; c < frozenCount(); ++c)
        width += columnWidth(c);
    return width;
}

void RegisterGridView::placeFrozenView()
{
    if (m_frozenColumns <= 0 || !model())
        return;
    const int frozen = frozenCount();
    for (int c = 0; c < model()->columnCount(); ++c) {
        // Columns from `frozen` on are hidden in the overlay and scroll with the values; a wider
        // window can bring them back.
        m_frozen->setColumnHidden(c, c >= frozen);
        if (c < frozen)
            m_frozen->setColumnWidth(c, columnWidth(c));
    }
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // Inside the frame, and tall enough for heading and rows, so the frozen headings cover the
    // scrolling ones.
    m_frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth(),
                          viewport()->height() + horizontalHeader()->height());
}

void RegisterGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeFrozenView();
}

void RegisterGridView::updateGeometries()
{
    QTableView::updateGeometries();
    placeFrozenView();
}

void RegisterGridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // The base call may move the grid sideways even for a frozen column, as it knows nothing of
    // the overlay.
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (index.column() < frozenCount()) {
        // The frozen columns are always in sight: going to one scrolls only up or down.
        horizontalScrollBar()->setValue(sideways);
        return;
    }
    // A value cell that would lie under the frozen columns comes out from under them.
    const int hidden = frozenWidth() - visualRect(index).left();
    // With 200 pixels frozen and the cell's left edge at 150, 50 are hidden; scrolling back by 50
    // puts the edge at 200.
    if (hidden > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

QString RegisterGridView::selectedRowsText() const
{
    const QAbstractItemModel *grid = model();
    if (!grid)
        return {};
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty() && currentIndex().isValid())
        rows << currentIndex().row();
    // selectedRows() promises no order, and the copy should read top to bottom.
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    QStringList headings;
    for (int c = 0; c < grid->columnCount(); ++c)
        headings << cellForCopy(grid->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    lines << headings.join(u'\t');
    for (const int r : std::as_const(rows)) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << cellForCopy(grid->index(r, c).data(Qt::DisplayRole).toString());
        lines << cells.join(u'\t');
    }
    // With no row to copy, the result is the heading line alone.
    return lines.join(u'\n') + u'\n';
}

void RegisterGridView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selectedRowsText());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
