/*
 * Lays out register values as table rows for display. blockTable() chooses the columns by kind and
 * addBlockRows() fills them by the same tests in the same order, so a change to one must be
 * matched in the other. Rows must therefore go into a table made for their own kind, though blocks
 * of several stations or patterns can share it.
 */
#include "backup/BlockTable.h"

#include "textdata/TextField.h"

OutputTable blockTable(RegisterKind kind)
{
    QList<OutputTable::Column> columns = {
        {QStringLiteral("station"), QStringLiteral("Station"), true}};
    // Rpd has a pattern only, Rsd a pattern and a segment; for the other kinds the register
    // follows the station directly.
    if (kind == RegisterKind::Rpd || kind == RegisterKind::Rsd)
        columns.append({QStringLiteral("pattern"), QStringLiteral("Pattern"), true});
    if (kind == RegisterKind::Rsd)
        columns.append({QStringLiteral("segment"), QStringLiteral("Segment"), true});
    columns.append({QStringLiteral("register"), QStringLiteral("Reg"), true});
    columns.append({QStringLiteral("name"), QStringLiteral("Name"), false});
    if (kind == RegisterKind::Rtd) {
        columns.append({QStringLiteral("text"), QStringLiteral("Text"), false});
        columns.append({QStringLiteral("hex"), QStringLiteral("Bytes"), false});
    } else {
        columns.append({QStringLiteral("raw"), QStringLiteral("Raw"), true});
        columns.append({QStringLiteral("value"), QStringLiteral("Value"), true});
    }
    return OutputTable(columns);
}

QString shownText(const TextField &text)
{
    return textForDisplay(decodeTextField(text));
}

void addBlockRows(OutputTable &table, int station, const RegisterBlock &block, int firstRegister,
                  const BlockValues &values, double firmware, const RegisterNames &names)
{
    // The kind picks the list that sets the count; an empty one adds no rows.
    const qsizetype count =
        block.kind == RegisterKind::Rtd ? values.texts.size() : values.words.size();
    for (qsizetype i = 0; i < count; ++i) {
        // The values may begin partway through a block: with firstRegister 10, the third value is
        // register 12.
        const int reg = firstRegister + int(i);
        QStringList cells = {QString::number(station)};
        if (block.kind == RegisterKind::Rpd || block.kind == RegisterKind::Rsd)
            cells << QString::number(block.pattern);
        if (block.kind == RegisterKind::Rsd)
            cells << QString::number(block.segment);
        cells << QString::number(reg) << names.name(block.kind, reg);
        if (block.kind == RegisterKind::Rtd) {
            cells << shownText(values.texts[i])
                  << QString::fromLatin1(values.texts[i].bytes().toByteArray().toHex());
        } else {
            // Register and firmware both go into the conversion, so the firmware must be that of
            // the station the words came from.
            cells << QString::number(values.words[i])
                  << engineeringText(block.kind, reg, firmware, values.words[i]);
        }
        table.addRow(cells);
    }
}
