#pragma once

#include "app/ToolWindow.h"
#include "backup/Backup.h"
#include "backup/RestorePlan.h"

#include <QStringList>

#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QStandardItemModel;
class RegisterGridView;

// "Restore": a backup file written back to the controller as vq742-cli restore writes it.
// "Check" reads the file whole (every bad line listed, nothing written), refuses another
// firmware's register map, reads the controller and shows the plan: the registers that differ,
// run parameters never. "Write" writes only those, block by block, and reads each block back.
class RestoreWindow : public ToolWindow
{
    Q_OBJECT
public:
    explicit RestoreWindow(const LinkSettings &settings, QWidget *parent = nullptr);

private:
    enum class Phase { Idle, Reading, Writing };

    void check();
    void write();
    void onIdentified(const Identification &id);
    void onBlockRead(quint64 request, const RegisterBlock &block, const BlockValues &values);
    void onFailed(quint64 request, const QString &reason, bool portLost);
    void stopped() override;
    // Queues the writes of block `index` and its read-back.
    void writeBlock(qsizetype index);
    void readBack(qsizetype index);
    void stopWriting(const QString &reason);
    void showPlan();
    QString remainingText() const;

    QLineEdit *m_file;
    QListWidget *m_problems;
    RegisterGridView *m_grid;
    QStandardItemModel *m_model;
    QPushButton *m_check;
    QPushButton *m_write;
    Phase m_phase = Phase::Idle;
    std::optional<Backup> m_fileBackup;
    QString m_path;
    QList<RegisterBlock> m_blocks;
    Backup m_live;
    qsizetype m_next = 0;
    std::optional<RestorePlan> m_plan;
    // Writing: the block being written, whether its writes went through, whether its read-back
    // is queued, and what was verified and what read back otherwise.
    qsizetype m_block = 0;
    bool m_blockWritten = true;
    quint64 m_readBackRequest = 0;
    QString m_stopReason;
    QList<RegisterKey> m_verified;
    QStringList m_mismatched;
};
