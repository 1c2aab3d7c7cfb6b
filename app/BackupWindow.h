#pragma once

#include "app/ToolWindow.h"
#include "backup/Backup.h"

#include <QList>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Backup": the controller's configuration read block by block into a backup file, the same
// blocks and rows as vq742-cli backup writes for that controller. The file is written whole
// once every block has been read, or not at all.
class BackupWindow : public ToolWindow
{
    Q_OBJECT
public:
    explicit BackupWindow(const LinkSettings &settings, QWidget *parent = nullptr);

private:
    QCheckBox *addKind(QWidget *parent, const QString &caption);
    void start();
    void onIdentified(const Identification &id);
    void onBlockRead(const RegisterBlock &block, const BlockValues &values);
    void onFailed(const QString &reason);
    void stopped() override { onFailed(QStringLiteral("interrupted")); }

    QCheckBox *m_runParams;
    QCheckBox *m_userParams;
    QCheckBox *m_patterns;
    QLineEdit *m_range;
    QCheckBox *m_segments;
    QCheckBox *m_texts;
    QLineEdit *m_file;
    QPushButton *m_start;
    QList<int> m_patternList;
    QList<RegisterBlock> m_blocks;
    Backup m_backup;
    // The block read next: where a stopped backup stopped.
    qsizetype m_next = 0;
};
