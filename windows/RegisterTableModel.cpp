/*
 * Holds the grid's texts in memory, one list per column, and serves them to the views together
 * with captions, alignment and name column colours. The constructor fixes the number of rows and
 * columns; after that setTexts() is what changes a cell, and its signal makes the views redraw.
 * Cells cannot be edited by the user.
 */
#include "windows/RegisterTableModel.h"

#include <QApplication>
#include <QPalette>

RegisterTableModel::RegisterTableModel(const QList<Column> &columns, int nameColumns, int rowCount,
                                       QObject *parent)
    : QAbstractTableModel(parent), m_columns(columns), m_nameColumns(nameColumns),
      m_rowCount(rowCount)
{
    // Each list gets its full length of empty strings at once, so data() and setTexts() can index
    // a cell not yet filled.
    m_cells.resize(columns.size());
    for (QStringList &column : m_cells)
        column.resize(rowCount);
}

int RegisterTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no tree below its cells, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_rowCount;
}

int RegisterTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant RegisterTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size() || index.row() >= m_rowCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_cells[index.column()][index.row()];
    case Qt::ToolTipRole:
        // A name longer than its column is elided; the whole of it is one hover away.
        if (index.column() < m_nameColumns && !m_cells[index.column()][index.row()].isEmpty())
            return m_cells[index.column()][index.row()];
        return {};
    case Qt::TextAlignmentRole:
        // The column's own alignment is joined with vertical centring, so a description need give
        // the horizontal part only.
        return QVariant::fromValue(m_columns[index.column()].alignment | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Name columns look like the header cells they are.
        if (index.column() < m_nameColumns)
            return QApplication::palette().button();
        return {};
    case Qt::ForegroundRole:
        if (index.column() < m_nameColumns)
            return QApplication::palette().buttonText();
        return {};
    default:
        return {};
    }
}

QVariant RegisterTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_columns[section].header;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
        return {};
    }
    // Row 0 is headed 1, as register numbers start at 1.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags RegisterTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QString RegisterTableModel::text(int row, int column) const
{
    if (column < 0 || column >= m_cells.size() || row < 0 || row >= m_rowCount)
        return {};
    return m_cells[column][row];
}

void RegisterTableModel::setTexts(int column, int firstRow, const QStringList &texts)
{
    if (column < 0 || column >= m_cells.size() || firstRow < 0 || firstRow >= m_rowCount)
        return;
    // With 512 rows and firstRow 510, five texts give a count of 2; the other three are dropped.
    // Rows not reached keep their text.
    const int count = std::min<int>(static_cast<int>(texts.size()), m_rowCount - firstRow);
    if (count <= 0)
        return;
    QStringList &cells = m_cells[column];
    for (int i = 0; i < count; ++i)
        cells[firstRow + i] = texts[i];
    // One signal spans the whole run; its last row is inclusive, hence the - 1.
    emit dataChanged(index(firstRow, column), index(firstRow + count - 1, column),
                     {Qt::DisplayRole, Qt::AccessibleTextRole});
}
