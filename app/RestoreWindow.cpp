/*
 * Brings the controller's registers to the values in a backup file and proves each block by
 * reading it back. check() loads the file, reads the same blocks live and builds m_plan from the
 * two; write() then takes the plan one block at a time: write, read back, compare, next. Both runs
 * share the session's signals, and m_phase tells the handlers which one an answer belongs to.
 * While writing, m_readBackRequest marks the one read that counts, and m_blockWritten tells
 * whether the block's writes went through.
 */
#include "app/RestoreWindow.h"

#include "backup/BackupDiff.h"
#include "backup/BackupFile.h"
#include "backup/LiveBackup.h"
#include "link/BuildInfo.h"
#include "windows/RegisterGridView.h"

#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// How many of the registers still to write the status line names before it counts the rest.
constexpr int NamedRegisters = 12;
} // namespace

RestoreWindow::RestoreWindow(const LinkSettings &settings, QWidget *parent)
    : ToolWindow(settings, QStringLiteral("Restore"), parent), m_model(new QStandardItemModel(this))
{
    m_file = addFileRow(QStringLiteral("File"), false);
    m_problems = new QListWidget(this);
    m_problems->setObjectName(QStringLiteral("Bad lines"));
    m_problems->setAccessibleName(QStringLiteral("Bad lines"));
    // At most five lines high, so that a file with many bad lines leaves room for the plan; a
    // longer list scrolls.
    m_problems->setMaximumHeight(m_problems->fontMetrics().height() * 5);
    m_problems->hide();
    body()->addWidget(m_problems);
    m_grid = addTable(QStringLiteral("Plan"), m_model);

    m_check = addButton(QStringLiteral("Check"));
    m_write = addButton(QStringLiteral("Write"));
    m_write->setEnabled(false);
    addFoot({m_check, m_write});
    openAtSize(110, 34);

    connect(m_check, &QPushButton::clicked, this, &RestoreWindow::check);
    connect(m_write, &QPushButton::clicked, this, &RestoreWindow::write);
    // Another file unchecks the plan.
    connect(m_file, &QLineEdit::textEdited, this, [this] {
        m_plan.reset();
        m_write->setEnabled(false);
    });
    connect(&session(), &StationSession::identified, this,
            [this](quint64, const Identification &id) { onIdentified(id); });
    connect(&session(), &StationSession::blockRead, this, &RestoreWindow::onBlockRead);
    connect(&session(), &StationSession::failed, this, &RestoreWindow::onFailed);
}

void RestoreWindow::check()
{
    // Everything from an earlier check goes first, so a file that does not load leaves no plan for
    // "Write" to use.
    m_plan.reset();
    m_write->setEnabled(false);
    m_model->clear();
    m_problems->clear();
    m_problems->hide();
    // Later messages name the file by this copy, the path that was really loaded, even if the box
    // has been edited since.
    m_path = m_file->text().trimmed();
    BackupFile::Error error;
    QString warning;
    QList<BackupFile::Error> badLines;
    m_fileBackup = BackupFile::load(m_path, &error, &warning, &badLines);
    if (!m_fileBackup) {
        for (const BackupFile::Error &bad : std::as_const(badLines))
            m_problems->addItem(QStringLiteral("line %1: %2").arg(bad.line).arg(bad.reason));
        m_problems->setVisible(!badLines.isEmpty());
        // From two bad lines on, the status gives their number and the first one. section(':', 1)
        // keeps what follows the first colon, so the word "line" is passed in place of the path: a
        // path such as C:/x has a colon of its own and would be cut in the wrong place.
        showStatus(badLines.size() > 1
                       ? QStringLiteral("%1: %2 bad lines, the first %3; nothing written")
                             .arg(m_path)
                             .arg(badLines.size())
                             .arg(BackupFile::errorText(QStringLiteral("line"), error)
                                      .section(QLatin1Char(':'), 1)
                                      .trimmed())
                       : BackupFile::errorText(m_path, error) +
                             QStringLiteral("; nothing written"));
        return;
    }
    // Only what restoredRows() returns counts from here on: the blocks to read and the plan are
    // both made from it.
    m_fileBackup = RestorePlan::restoredRows(*m_fileBackup);
    m_blocks = blocksOf(*m_fileBackup);
    m_next = 0;
    // Set before the session is asked, because onBlockRead() and onFailed() ignore whatever
    // arrives while the phase is Idle.
    m_phase = Phase::Reading;
    begin(int(m_blocks.size()), QStringLiteral("blocks read"));
    session().identify();
}

void RestoreWindow::onIdentified(const Identification &id)
{
    // A cancel while the identification was on the line: nothing more is asked.
    if (cancelRequested()) {
        stopped();
        return;
    }
    // Rows are matched by register, so a file made for another register map ends the run here,
    // before a block is read or a plan exists.
    if (!RestorePlan::sameRegisterMap(m_fileBackup->header.firmware, id.firmware)) {
        m_phase = Phase::Idle;
        finish(
            RestorePlan::otherMapText(m_path, m_fileBackup->header, id.firmwareText, id.firmware));
        return;
    }
    m_live = liveBackup(QStringLiteral("vq742 %1").arg(QLatin1String(BuildInfo::version)),
                        portLabel(), linkSettings().commSettings, session().station(), id);
    for (const RegisterBlock &block : std::as_const(m_blocks))
        session().readBlock(block);
}

void RestoreWindow::onBlockRead(quint64 request, const RegisterBlock &block,
                                const BlockValues &values)
{
    if (m_phase == Phase::Reading) {
        m_live.rows.append(blockRows(block, values.words, values.texts));
        ++m_next;
        advance();
        if (m_next < m_blocks.size())
            return;
        m_phase = Phase::Idle;
        // Built only once the live side is complete; sooner, registers not read yet could pass for
        // differences.
        m_plan.emplace(m_live, *m_fileBackup);
        showPlan();
        const qsizetype count = m_plan->registerCount();
        finish(
            count
                ? QStringLiteral("%1 registers differ from %2; \"Write\" writes them")
                      .arg(count)
                      .arg(m_path)
                : QStringLiteral("The controller holds %1 already; nothing to write").arg(m_path));
        m_write->setEnabled(count > 0);
        return;
    }
    // Only the read-back asked for last is judged. A failure or a cancel makes readBack() ask
    // anew, which outdates the earlier request; 0 means that none is awaited.
    if (m_phase != Phase::Writing || request != m_readBackRequest)
        return;
    const RestoreBlock &written = m_plan->blocks().at(m_block);
    // A register that holds its value is verified even if the block was cut short. One that does
    // not is a mismatch only if all the block's writes went through; otherwise it just stays among
    // the remaining. If the third of five writes fails and the first two read back right, two are
    // verified, three remain and none is a mismatch.
    for (const BackupRow &row : written.wanted) {
        if (written.holds(values, row))
            m_verified.append(row.key);
        else if (m_blockWritten)
            m_mismatched.append(keyText(row.key));
    }
    m_readBackRequest = 0;
    advance();
    // The stop waits for the read-back, so its report includes what this block achieved.
    // m_stopReason is empty when the block was written in full and only a cancel is pending.
    if (!m_blockWritten || cancelRequested()) {
        stopWriting(m_stopReason.isEmpty() ? QStringLiteral("interrupted") : m_stopReason);
        return;
    }
    if (m_block + 1 < m_plan->blocks().size()) {
        writeBlock(m_block + 1);
        return;
    }
    m_phase = Phase::Idle;
    m_plan.reset();
    if (!m_mismatched.isEmpty()) {
        // first() needs a count within the list, hence qMin: 3 mismatches are all named, of 30
        // only the first 12.
        finish(QStringLiteral("Restore: %1 of %2 registers read back other than written: %3")
                   .arg(m_mismatched.size())
                   .arg(m_verified.size() + m_mismatched.size())
                   .arg(m_mismatched.first(qMin<qsizetype>(NamedRegisters, m_mismatched.size()))
                            .join(QStringLiteral(", "))));
        return;
    }
    finish(QStringLiteral("%1 registers written and verified").arg(m_verified.size()));
}

void RestoreWindow::write()
{
    // writeBlock(0) needs a first block, so a missing or empty plan ends here.
    if (!m_plan || m_plan->registerCount() == 0)
        return;
    m_verified.clear();
    m_mismatched.clear();
    m_stopReason.clear();
    m_phase = Phase::Writing;
    // Once written, the plan is spent: "Check" makes the next one.
    m_write->setEnabled(false);
    begin(int(m_plan->blocks().size()), QStringLiteral("blocks written"));
    writeBlock(0);
}

void RestoreWindow::writeBlock(qsizetype index)
{
    m_block = index;
    // Taken as true until onFailed() or stopped() clears it: this window listens for no signal
    // that a write succeeded.
    m_blockWritten = true;
    const RestoreBlock &block = m_plan->blocks().at(index);
    // A whole block goes out as one request. Otherwise each wanted register is written by itself,
    // Rtd registers as text and the others as a raw word.
    if (block.whole) {
        session().writeWholeBlock(block.block, block.wholeWords());
    } else {
        for (const BackupRow &row : block.wanted) {
            if (block.block.kind == RegisterKind::Rtd)
                session().writeText(row.key.registerNumber, row.text);
            else
                session().writeWord(block.block, row.key.registerNumber, row.raw);
        }
    }
    // Asked for at once, without waiting for the writes. This relies on the session taking
    // requests in the order they are made; otherwise the read-back could show the old values.
    readBack(index);
}

void RestoreWindow::readBack(qsizetype index)
{
    m_readBackRequest = session().readBlock(m_plan->blocks().at(index).block);
}

void RestoreWindow::onFailed(quint64 request, const QString &reason, bool portLost)
{
    if (m_phase == Phase::Reading) {
        m_phase = Phase::Idle;
        finish(
            QStringLiteral("Restore: %1: %2; nothing written")
                .arg(m_next < m_blocks.size() ? blockText(m_blocks[m_next]) : QStringLiteral("WHO"),
                     reason));
        return;
    }
    if (m_phase != Phase::Writing)
        return;
    if (request == m_readBackRequest) {
        // If a write had failed before, that first cause is reported and not the failure of the
        // read-back that followed it.
        stopWriting(m_blockWritten ? reason : m_stopReason);
        return;
    }
    m_blockWritten = false;
    m_stopReason = reason;
    // Without a port there is no read-back, so this block's registers all count as remaining, even
    // those whose writes went through.
    if (portLost) {
        stopWriting(reason);
        return;
    }
    // What did reach the controller counts as written: the block is read back, also after a
    // cancel, which stops the writes but not the read-back of those it let through.
    readBack(m_block);
}

void RestoreWindow::stopped()
{
    if (m_phase == Phase::Reading) {
        // No single request failed, so 0 is passed; the Reading branch does not look at it.
        onFailed(0, QStringLiteral("interrupted"), false);
        return;
    }
    // The read-back of the block the cancel cut was dropped with the writes after it.
    m_blockWritten = false;
    m_stopReason = QStringLiteral("interrupted");
    // The run does not end here: the answer reaches onBlockRead(), which finds m_blockWritten
    // false and calls stopWriting().
    readBack(m_block);
}

void RestoreWindow::stopWriting(const QString &reason)
{
    m_phase = Phase::Idle;
    m_readBackRequest = 0;
    // The count and the text both come from the plan, so they are taken before it is dropped. With
    // 20 registers planned and 8 verified, the message says that 12 remain.
    const qsizetype count = m_plan->registerCount();
    const QString remaining = remainingText();
    // The controller is no longer as checked: the plan is made afresh by "Check".
    m_plan.reset();
    finish(QStringLiteral("Restore stopped: %1; %2 of %3 registers written and verified, %4 "
                          "remain: %5")
               .arg(reason)
               .arg(m_verified.size())
               .arg(count)
               .arg(count - m_verified.size())
               .arg(remaining));
}

QString RestoreWindow::remainingText() const
{
    QStringList remaining;
    const qsizetype count = m_plan->registerCount() - m_verified.size();
    // Blocks before m_block have had their read-back, so the search starts at the block in hand.
    for (qsizetype b = m_block; b < m_plan->blocks().size(); ++b) {
        for (const BackupRow &row : m_plan->blocks().at(b).wanted) {
            if (!m_verified.contains(row.key) && remaining.size() < NamedRegisters)
                remaining << keyText(row.key);
        }
    }
    // If 15 unverified registers lie from m_block on, the first 12 are named and "and 3 more"
    // follows.
    if (count > NamedRegisters)
        remaining << QStringLiteral("and %1 more").arg(count - NamedRegisters);
    return remaining.join(QStringLiteral(", "));
}

// Fills the grid's model with the plan's differences, the controller's values as "live" beside the
// file's. check() has emptied the model, so the rows are simply appended.
void RestoreWindow::showPlan()
{
    const OutputTable table =
        differenceTable(m_plan->differences(), m_live.header, m_fileBackup->header,
                        QStringLiteral("live"), QStringLiteral("file"));
    QStringList headings;
    for (const OutputTable::Column &column : table.columns())
        headings << column.heading;
    m_model->setHorizontalHeaderLabels(headings);
    for (const QStringList &cells : table.rows()) {
        QList<QStandardItem *> items;
        for (const QString &cell : cells) {
            auto *item = new QStandardItem(cell);
            // Read-only, since write() works from m_plan and an edited cell would change nothing.
            item->setEditable(false);
            items << item;
        }
        m_model->appendRow(items);
    }
    m_grid->resizeColumnsToContents();
}
