#pragma once

#include "textdata/TextReplyAssembler.h"
#include "windows/RegisterWindow.h"

#include <QTimer>

// "RTD": reads one text into the Read Value field, or every text into the grid.
//
// "Read" waits for the 48-byte reply of its register; "All Read" takes its reply chunk by
// chunk, whatever its length, showing each text as soon as it is whole, and waits no longer
// once the reply has ended after its last text. Which of the two the window waits for is the
// exchange's mode, set by the latest request.
class frmRTD : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmRTD(const LinkSettings &settings, QWidget *parent = nullptr);

protected:
    void showBlock(const QByteArray &block) override;
    void requestAll() override;

private:
    void takeChunk(const QByteArray &chunk);
    // Puts the texts decoded since the last time into the grid.
    void showPendingRows();

    TextReplyAssembler m_assembler;
    // Texts wait here a moment while the reply is still arriving, so that a reply whose
    // texts are full of LF bytes, each ending a chunk, costs a few repaints of the grid, not
    // one for every text.
    QList<TextReplyAssembler::Row> m_pendingRows;
    QTimer *m_showTimer;
};
