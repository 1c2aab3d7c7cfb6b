#include "textdata/frmRTD.h"

#include "textdata/TextDataFrames.h"
#include "textdata/TextField.h"
#include "textdata/TextRegisters.h"
#include "textdata/TextWindows.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

frmRTD::frmRTD(const LinkSettings &settings, QWidget *parent)
    : RegisterWindow(settings, parent, textReaderDescription(settings.firmwareVersion))
{
    fitTextFields(readValueField(), nullptr);
    // The texts take whatever width the window has beyond their column's own.
    grid()->horizontalHeader()->setStretchLastSection(true);
    connect(&exchange(), &Exchange::chunkReceived, this, &frmRTD::takeChunk);
}

void frmRTD::showBlock(const QByteArray &block)
{
    // The head of an all-text reply still on its way when "Read" was pressed is no answer to
    // it: the read goes on waiting for its own text.
    if (registerEcho(RtdCommand, block) == AllTexts) {
        exchange().responseTimer().start();
        return;
    }
    showOneText(readValueField(), block);
}

void frmRTD::requestAll()
{
    m_assembler.start();
    exchange().sendStreamed(buildRtdRequest(linkSettings().stationId, AllTexts));
}

void frmRTD::takeChunk(const QByteArray &chunk)
{
    const QList<TextReplyAssembler::Row> rows = m_assembler.take(chunk);
    // Texts are shown only from a reply to this request: from this station, for "RTD".
    if (!exchange().isOwnReply(m_assembler.buffer()))
        return;
    if (!rows.isEmpty()) {
        QStringList shown;
        shown.reserve(rows.size());
        for (const TextReplyAssembler::Row &row : rows)
            shown << textForDisplay(row.text);
        // Rows come in register order from the first one this chunk completed; any beyond
        // the grid's last row are dropped.
        gridModel()->setTexts(readValueColumn(), rows.first().row - 1, shown);
    }
    if (m_assembler.isComplete())
        exchange().finish();
}
