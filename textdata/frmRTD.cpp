#include "textdata/frmRTD.h"

#include "link/FirmwareGates.h"
#include "textdata/TextDataFrames.h"
#include "textdata/TextField.h"
#include "textdata/TextRegisters.h"
#include "textdata/TextWindows.h"

#include <QLabel>

namespace {
// Often enough for the eye while a long reply arrives.
constexpr int PendingRowsMs = 50;
// More texts than the grid has rows are taken, the rows beyond left out, up to as many as any
// firmware holds: the oldest, with the most pattern names.
constexpr int AllTextsCeiling =
    RtdCommand.replyLength(textRegisterCountFor(maxPatternNo(0)) * TextField::Size);
} // namespace

frmRTD::frmRTD(const LinkSettings &settings, QWidget *parent)
    : RegisterWindow(settings, parent, textReaderDescription(settings.firmwareVersion))
{
    fitTextFields(readValueField(), nullptr);
    connect(&exchange(), &Exchange::chunkReceived, this, &frmRTD::takeChunk);
    m_showTimer = new QTimer(this);
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(PendingRowsMs);
    connect(m_showTimer, &QTimer::timeout, this, &frmRTD::showPendingRows);
}

void frmRTD::showBlock(const QByteArray &block)
{
    showOneText(readValueField(), block);
}

void frmRTD::requestAll()
{
    m_assembler.start();
    exchange().sendStreamed(buildRtdRequest(linkSettings().stationId, AllRegisters),
                            AllTextsCeiling);
}

void frmRTD::takeChunk(const QByteArray &chunk)
{
    const QList<TextReplyAssembler::Row> rows = m_assembler.take(chunk);
    // Texts are shown only from a reply to this request: from this station, for "RTD", for all
    // registers (a late reply to a read of one text echoes its register).
    if (!exchange().isOwnReply(m_assembler.buffer()) ||
        !exchange().echoesAddresses(m_assembler.buffer(), 1))
        return;
    m_pendingRows += rows;
    if (m_assembler.isComplete()) {
        exchange().finish();
        showPendingRows();
    } else if (!m_pendingRows.isEmpty() && !m_showTimer->isActive()) {
        m_showTimer->start();
    }
}

void frmRTD::showPendingRows()
{
    m_showTimer->stop();
    // Rows come in register order; a new reply starts again from its first row.
    for (qsizetype from = 0; from < m_pendingRows.size();) {
        qsizetype to = from + 1;
        while (to < m_pendingRows.size() && m_pendingRows[to].row == m_pendingRows[to - 1].row + 1)
            ++to;
        QStringList shown;
        shown.reserve(to - from);
        for (qsizetype i = from; i < to; ++i)
            shown << textForDisplay(m_pendingRows[i].text);
        // Rows beyond the grid's last one are dropped.
        gridModel()->setTexts(readValueColumn(), m_pendingRows[from].row - 1, shown);
        from = to;
    }
    m_pendingRows.clear();
}
