/*
 * Reads the chosen kinds of registers from the controller and saves them as one backup. start()
 * checks the form and asks for an identification; onIdentified() turns the choices into m_blocks,
 * within that firmware's limits, and asks for them all; onBlockRead() gathers the rows in m_backup
 * and saves after the last one. Everything after start() runs from the session's signals, linked
 * by m_next, the count of blocks back so far: it tells when the list is complete and which block a
 * failure or a cancel fell on.
 */
#include "app/BackupWindow.h"

#include "backup/BackupFile.h"
#include "backup/LiveBackup.h"
#include "link/BuildInfo.h"
#include "station/NumberList.h"
#include "windows/ValueField.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

BackupWindow::BackupWindow(const LinkSettings &settings, QWidget *parent)
    : ToolWindow(settings, QStringLiteral("Backup"), parent)
{
    auto *include = new QGroupBox(QStringLiteral("Include"), this);
    include->setObjectName(QStringLiteral("Include"));
    auto *grid = new QGridLayout(include);
    m_runParams = addKind(include, QStringLiteral("Run parameters"));
    m_userParams = addKind(include, QStringLiteral("User parameters"));
    m_patterns = addKind(include, QStringLiteral("Patterns"));
    m_range = new QLineEdit(include);
    m_range->setObjectName(QStringLiteral("Range"));
    m_range->setAccessibleName(QStringLiteral("Range"));
    m_range->setPlaceholderText(QStringLiteral("all, or e.g. 1-20"));
    QLabel *rangeCaption = makeCaption(include, QStringLiteral("Range"), m_range);
    m_segments = addKind(include, QStringLiteral("Segments"));
    m_texts = addKind(include, QStringLiteral("Texts"));
    grid->addWidget(m_runParams, 0, 0, 1, 3);
    grid->addWidget(m_userParams, 1, 0, 1, 3);
    grid->addWidget(m_patterns, 2, 0);
    grid->addWidget(rangeCaption, 2, 1);
    grid->addWidget(m_range, 2, 2);
    grid->addWidget(m_segments, 3, 0, 1, 3);
    grid->addWidget(m_texts, 4, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    body()->addWidget(include);
    addControl(include);

    m_file = addFileRow(QStringLiteral("File"), true);
    m_start = addButton(QStringLiteral("Start"));
    addFoot({m_start});
    // Room for a whole path in the file box.
    openAtSize(84, 0);
    // The range belongs to the patterns and their segments.
    auto rangeUsed = [this] {
        // Either box keeps the range open. With both off the field is disabled, and start() then
        // ignores whatever text is still in it.
        m_range->setEnabled(m_patterns->isChecked() || m_segments->isChecked());
    };
    // rangeUsed need not run here: both boxes start ticked and a new line edit is enabled, so the
    // first state already agrees.
    connect(m_patterns, &QCheckBox::toggled, this, rangeUsed);
    connect(m_segments, &QCheckBox::toggled, this, rangeUsed);

    connect(m_start, &QPushButton::clicked, this, &BackupWindow::start);
    connect(&session(), &StationSession::identified, this,
            [this](quint64, const Identification &id) { onIdentified(id); });
    connect(&session(), &StationSession::blockRead, this,
            [this](quint64, const RegisterBlock &block, const BlockValues &values) {
                onBlockRead(block, values);
            });
    connect(&session(), &StationSession::failed, this,
            [this](quint64, const QString &reason, bool) { onFailed(reason); });
}

QCheckBox *BackupWindow::addKind(QWidget *parent, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(caption);
    box->setAccessibleName(caption);
    box->setChecked(true);
    return box;
}

void BackupWindow::start()
{
    if (m_file->text().trimmed().isEmpty()) {
        showStatus(QStringLiteral("File: no file named; nothing read"));
        m_file->setFocus();
        return;
    }
    // Emptied on each start, so a range from an earlier run cannot linger when the field is now
    // blank or disabled.
    m_patternList.clear();
    const QString range = m_range->text().trimmed();
    if (m_range->isEnabled() && !range.isEmpty()) {
        QString why;
        // Numbers from 1 to 300 pass here. The connected firmware may allow fewer, which is known
        // only after the identification, so onIdentified() checks the list again.
        const std::optional<QList<int>> list = parseNumberList(range, 1, 300, &why);
        if (!list) {
            showStatus(QStringLiteral("Range: %1; nothing read").arg(why));
            m_range->setFocus();
            return;
        }
        m_patternList = *list;
    }
    if (!m_runParams->isChecked() && !m_userParams->isChecked() && !m_patterns->isChecked() &&
        !m_segments->isChecked() && !m_texts->isChecked()) {
        showStatus(QStringLiteral("Include: nothing chosen; nothing read"));
        return;
    }
    // Must be empty while the identification is out: onFailed() names WHO when m_next is not below
    // the list's size, and blocks left from an earlier run would make it name one of those
    // instead.
    m_blocks.clear();
    m_next = 0;
    // The number of blocks is not known yet, so the progress starts with a single step;
    // onIdentified() begins again with the true count.
    begin(1, QStringLiteral("blocks"));
    session().identify();
}

void BackupWindow::onIdentified(const Identification &id)
{
    // A cancel while the identification was on the line: nothing more is asked.
    if (cancelRequested()) {
        stopped();
        return;
    }
    const FirmwareLimits limits = session().limits();
    // With a limit of 100, a list holding 120 ends the run here, before any block is asked for.
    for (const int p : std::as_const(m_patternList)) {
        if (p > limits.patterns) {
            finish(QStringLiteral("Range: %1 is above firmware %2's limit of %3; nothing read")
                       .arg(p)
                       .arg(id.firmwareText)
                       .arg(limits.patterns));
            return;
        }
    }
    QList<RegisterKind> kinds;
    const std::pair<QCheckBox *, RegisterKind> choices[] = {{m_runParams, RegisterKind::Rrp},
                                                            {m_userParams, RegisterKind::Rup},
                                                            {m_patterns, RegisterKind::Rpd},
                                                            {m_segments, RegisterKind::Rsd},
                                                            {m_texts, RegisterKind::Rtd}};
    for (const auto &[box, kind] : choices) {
        if (box->isChecked())
            kinds << kind;
    }
    m_blocks = backupBlocks(kinds, m_patternList, limits);
    // Replaces the whole backup of an earlier run; onBlockRead() then adds this run's rows to it.
    m_backup = liveBackup(QStringLiteral("vq742 %1").arg(QLatin1String(BuildInfo::version)),
                          portLabel(), linkSettings().commSettings, session().station(), id);
    begin(int(m_blocks.size()), QStringLiteral("blocks"));
    for (const RegisterBlock &block : std::as_const(m_blocks))
        session().readBlock(block);
}

void BackupWindow::onBlockRead(const RegisterBlock &block, const BlockValues &values)
{
    m_backup.rows.append(blockRows(block, values.words, values.texts));
    // Both a count and an index: with 12 of 40 blocks back it is 12, which is also the index of
    // the thirteenth block, the next one due.
    ++m_next;
    advance();
    if (m_next < m_blocks.size())
        return;
    // The field is read now and not in start(), so the file goes to the path it holds when the
    // last block arrives.
    const QString path = m_file->text().trimmed();
    QString why;
    if (!BackupFile::save(path, m_backup, &why)) {
        finish(QStringLiteral("Backup not written: %1").arg(why));
        return;
    }
    finish(QStringLiteral("%1 registers of %2 blocks written to %3")
               .arg(m_backup.rows.size())
               .arg(m_blocks.size())
               .arg(path));
}

void BackupWindow::onFailed(const QString &reason)
{
    // With 12 of 40 blocks back this names m_blocks[12]. Before the identification is answered the
    // list is empty, 0 < 0 fails, and the step named is WHO. A cancelled run comes here too,
    // through stopped().
    const QString where =
        m_next < m_blocks.size() ? blockText(m_blocks[m_next]) : QStringLiteral("WHO");
    finish(QStringLiteral("Backup stopped at %1 (%2 of %3 blocks read): %4; no file written")
               .arg(where)
               .arg(m_next)
               .arg(m_blocks.size())
               .arg(reason));
}
