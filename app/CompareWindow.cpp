/*
 * Lists the registers in which two backups differ and lets the user narrow and export the list.
 * compare() loads the first file into m_a; with a second file it goes straight to show(),
 * otherwise it identifies the controller and reads the file's blocks into m_live, and the last
 * answer leads to show(). show() keeps the result in m_table and copies its cells into m_model,
 * which the grid sees through the proxy m_filtered. save() goes back from the proxy's rows to
 * m_table, so the model has to keep the table's row order.
 */
#include "app/CompareWindow.h"

#include "backup/BackupDiff.h"
#include "backup/BackupFile.h"
#include "backup/LiveBackup.h"
#include "link/BuildInfo.h"
#include "windows/RegisterGridView.h"
#include "windows/ValueField.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
QString loadFailure(const QString &path, const BackupFile::Error &error)
{
    return BackupFile::errorText(path, error) + QStringLiteral("; nothing compared");
}
} // namespace

CompareWindow::CompareWindow(const LinkSettings &settings, QWidget *parent)
    : ToolWindow(settings, QStringLiteral("Compare"), parent),
      m_model(new QStandardItemModel(this)), m_filtered(new QSortFilterProxyModel(this))
{
    m_file = addFileRow(QStringLiteral("File"), false);
    m_secondFile = addFileRow(QStringLiteral("Second file"), false, true);
    m_secondFile->setPlaceholderText(QStringLiteral("empty: the connected controller"));

    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("Kind"));
    m_kind->setAccessibleName(QStringLiteral("Kind"));
    // Has to stay at index 0, which applyFilter() takes to mean no filter.
    m_kind->addItem(QStringLiteral("All"));
    for (const RegisterKind kind : AllRegisterKinds)
        m_kind->addItem(kindName(kind));
    m_count = makeValueField(this, QStringLiteral("Differences"), Qt::AlignLeft);
    m_count->setAccessibleName(QStringLiteral("Differences"));
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(makeCaption(this, QStringLiteral("Kind"), m_kind));
    filterRow->addWidget(m_kind);
    filterRow->addWidget(m_count, 1);
    body()->addLayout(filterRow);

    m_filtered->setSourceModel(m_model);
    // Only the first column is matched, so the table has to carry the kind there.
    m_filtered->setFilterKeyColumn(0);
    m_grid = addTable(QStringLiteral("Differences table"), m_filtered);

    m_save = addButton(QStringLiteral("Save..."));
    m_save->setEnabled(false);
    m_compare = addButton(QStringLiteral("Compare"));
    addFoot({m_compare, m_save});
    openAtSize(110, 34);
    addControl(m_kind);

    connect(m_compare, &QPushButton::clicked, this, &CompareWindow::compare);
    connect(m_save, &QPushButton::clicked, this, &CompareWindow::save);
    // Connected after the items are in: adding the first one moves the current index from -1 to 0,
    // which would already run the filter.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &CompareWindow::applyFilter);
    connect(&session(), &StationSession::identified, this,
            [this](quint64, const Identification &id) { onIdentified(id); });
    connect(&session(), &StationSession::blockRead, this,
            [this](quint64, const RegisterBlock &block, const BlockValues &values) {
                onBlockRead(block, values);
            });
    connect(&session(), &StationSession::failed, this,
            [this](quint64, const QString &reason, bool) { stopAt(reason); });
}

// Ends a run that failed or was cancelled. With 12 blocks back m_next is 12, and the message names
// m_blocks[12], the first block still without values.
void CompareWindow::stopAt(const QString &reason)
{
    finish(QStringLiteral("Compare stopped at %1: %2")
               .arg(m_next < m_blocks.size() ? blockText(m_blocks[m_next]) : QStringLiteral("WHO"),
                    reason));
}

void CompareWindow::compare()
{
    // The old result goes first, so a file that fails to load leaves an empty table and not the
    // rows of an earlier comparison. Clearing the model takes its headings too; show() sets them
    // again.
    m_model->clear();
    m_table.reset();
    m_save->setEnabled(false);
    showValue(m_count, {});
    const QString path = m_file->text().trimmed();
    BackupFile::Error error;
    QString warning;
    // Kept in a member because a comparison with the controller ends in a later onBlockRead(),
    // after this call has returned.
    m_a = BackupFile::load(path, &error, &warning);
    if (!m_a) {
        showStatus(loadFailure(path, error));
        return;
    }
    const QString second = m_secondFile->text().trimmed();
    if (!second.isEmpty()) {
        // A local is enough here: show() has finished with it before this call returns.
        const std::optional<Backup> b = BackupFile::load(second, &error, &warning);
        if (!b) {
            showStatus(loadFailure(second, error));
            return;
        }
        show(*m_a, *b, QStringLiteral("A"), QStringLiteral("B"));
        return;
    }
    // What to read is taken from the file, so the live side covers the same blocks.
    m_blocks = blocksOf(*m_a);
    m_next = 0;
    begin(int(m_blocks.size()), QStringLiteral("blocks"));
    session().identify();
}

void CompareWindow::onIdentified(const Identification &id)
{
    // A cancel while the identification was on the line: nothing more is asked.
    if (cancelRequested()) {
        stopped();
        return;
    }
    m_live = liveBackup(QStringLiteral("vq742 %1").arg(QLatin1String(BuildInfo::version)),
                        portLabel(), linkSettings().commSettings, session().station(), id);
    for (const RegisterBlock &block : std::as_const(m_blocks))
        session().readBlock(block);
    // Without blocks no blockRead will come to end the run, so the comparison is made here.
    if (m_blocks.isEmpty())
        show(*m_a, m_live, QStringLiteral("file"), QStringLiteral("live"));
}

void CompareWindow::onBlockRead(const RegisterBlock &block, const BlockValues &values)
{
    m_live.rows.append(blockRows(block, values.words, values.texts));
    ++m_next;
    advance();
    // The comparison waits for the last block: on an incomplete m_live, registers not read yet
    // could pass for differences.
    if (m_next == m_blocks.size())
        show(*m_a, m_live, QStringLiteral("file"), QStringLiteral("live"));
}

void CompareWindow::show(const Backup &a, const Backup &b, const QString &aName,
                         const QString &bName)
{
    const QList<RowDifference> differences = backupDifferences(a, b);
    // Kept beside the model because save() takes its columns and rows from here.
    m_table = differenceTable(differences, a.header, b.header, aName, bName);
    QStringList headings;
    for (const OutputTable::Column &column : m_table->columns())
        headings << column.heading;
    m_model->setHorizontalHeaderLabels(headings);
    for (const QStringList &cells : m_table->rows()) {
        QList<QStandardItem *> items;
        for (const QString &cell : cells) {
            auto *item = new QStandardItem(cell);
            // Read-only, since save() writes the rows of m_table: an edit made in the grid would
            // not reach the file.
            item->setEditable(false);
            items << item;
        }
        m_model->appendRow(items);
    }
    m_grid->resizeColumnsToContents();
    // The chosen kind outlives a comparison, so it is applied to the new rows, and the count is
    // brought up to date with them.
    applyFilter();
    const QString result = differences.isEmpty()
                               ? QStringLiteral("No differences")
                               : QStringLiteral("%1 registers differ").arg(differences.size());
    // Comparing two files never calls begin(), so there is no run to finish and the result only
    // goes to the status line.
    if (running())
        finish(result);
    else
        showStatus(result);
    m_save->setEnabled(true);
}

void CompareWindow::applyFilter()
{
    const QString kind = m_kind->currentIndex() == 0 ? QString() : m_kind->currentText();
    // The anchors make the whole cell match: for a kind named RRP the pattern is ^RRP$, which
    // passes that cell but no longer text containing it. The empty pattern passes every row.
    m_filtered->setFilterRegularExpression(kind.isEmpty() ? QString()
                                                          : QStringLiteral("^%1$").arg(kind));
    // Without a result the count stays blank. With 30 differences, 4 of them of the chosen kind,
    // it reads "4 of 30 differences shown".
    if (m_table)
        showValue(m_count, QStringLiteral("%1 of %2 differences shown")
                               .arg(m_filtered->rowCount())
                               .arg(m_model->rowCount()));
}

void CompareWindow::save()
{
    if (!m_table)
        return;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save"), QString(),
                                                      QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    // The rows shown, under the filter.
    OutputTable shown(m_table->columns());
    // A row's place in the proxy is not its place in the table: if only rows 2 and 7 pass the
    // filter, proxy rows 0 and 1 map back to 2 and 7. Those numbers fit m_table because show()
    // appended the model's rows in the table's order.
    for (int row = 0; row < m_filtered->rowCount(); ++row)
        shown.addRow(m_table->rows().at(m_filtered->mapToSource(m_filtered->index(row, 0)).row()));
    QSaveFile file(path);
    const QByteArray bytes = shown.render(OutputTable::Format::Csv).toUtf8();
    // QSaveFile writes to a temporary file that commit() puts in place of the target, so a failure
    // leaves a file already there as it was. The tests run left to right: a short write ends the
    // chain before commit().
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        showStatus(QStringLiteral("%1: not saved: %2").arg(path, file.errorString()));
        return;
    }
    showStatus(QStringLiteral("%1 differences saved to %2").arg(shown.rows().size()).arg(path));
}
