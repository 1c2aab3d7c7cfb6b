#pragma once

#include <QTableView>

// A register grid as a technician uses it: the leading name columns stay in place while the
// value columns scroll sideways (a second view over the first, showing only those columns),
// rows are selected whole, several at a time or all with Ctrl+A, and Ctrl+C copies the
// selected rows as tab-separated text under the column headings, ready for a spreadsheet.
class RegisterGridView : public QTableView
{
    Q_OBJECT
public:
    explicit RegisterGridView(QWidget *parent = nullptr);

    // The model, with up to `frozenColumns` leading columns that do not scroll sideways.
    void setGridModel(QAbstractItemModel *model, int frozenColumns);
    // The selected rows (or else the current one) as copied: headings, then a line per row.
    QString selectedRowsText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    // How many leading columns are frozen now, and their width.
    int frozenCount() const;
    int frozenWidth() const;
    void placeFrozenView();

    QTableView *m_frozen;
    int m_frozenColumns = 0;
};
