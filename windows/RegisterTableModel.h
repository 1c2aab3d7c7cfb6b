#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The cells of a register grid: a header row of column captions, then one row per register.
// The leading name columns are header cells; the value columns start empty and are filled a
// column at a time, so a whole reply costs one change notification.
class RegisterTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString header;
        Qt::Alignment alignment = Qt::AlignRight;
    };

    RegisterTableModel(const QList<Column> &columns, int nameColumns, int rowCount,
                       QObject *parent = nullptr);

    // Row r (from 0) stands for register r + 1.
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int nameColumns() const { return m_nameColumns; }
    QString text(int row, int column) const;
    // Texts for rows firstRow, firstRow + 1, ... of one column; rows past the end are dropped.
    void setTexts(int column, int firstRow, const QStringList &texts);

private:
    QList<Column> m_columns;
    int m_nameColumns;
    int m_rowCount;
    // Column-major: one list per column.
    QList<QStringList> m_cells;
};
