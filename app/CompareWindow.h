#pragma once

#include "app/ToolWindow.h"
#include "backup/Backup.h"
#include "backup/OutputTable.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class RegisterGridView;

// "Compare": a backup file against the connected controller, or against a second file when one
// is named: the registers that differ, in the table vq742-cli diff prints, filtered by kind,
// copied with Ctrl+C as tab-separated rows and saved as CSV.
class CompareWindow : public ToolWindow
{
    Q_OBJECT
public:
    explicit CompareWindow(const LinkSettings &settings, QWidget *parent = nullptr);

private:
    void compare();
    void onIdentified(const Identification &id);
    void onBlockRead(const RegisterBlock &block, const BlockValues &values);
    void stopAt(const QString &reason);
    void stopped() override { stopAt(QStringLiteral("interrupted")); }
    void show(const Backup &a, const Backup &b, const QString &aName, const QString &bName);
    void applyFilter();
    void save();

    QLineEdit *m_file;
    QLineEdit *m_secondFile;
    QComboBox *m_kind;
    QLabel *m_count;
    RegisterGridView *m_grid;
    QStandardItemModel *m_model;
    QSortFilterProxyModel *m_filtered;
    QPushButton *m_save;
    QPushButton *m_compare;
    std::optional<Backup> m_a;
    QList<RegisterBlock> m_blocks;
    Backup m_live;
    qsizetype m_next = 0;
    std::optional<OutputTable> m_table;
};
