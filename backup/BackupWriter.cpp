/*
 * Turns a header and register values into CSV rows, gathered in one byte buffer and handed to the
 * device in pieces. writeHeader() comes first, then writeBlock() or writeRow(), and finish() last,
 * since it adds the row count and empties the buffer. A short write clears m_ok for good, and
 * nothing more reaches the device. Name fields and conversions are worked out on a register's
 * first use and kept for its later rows.
 */
#include "backup/BackupWriter.h"

#include "backup/BackupLayout.h"
#include "backup/OutputTable.h"

#include <QIODevice>

#include <charconv>

namespace {
// Handed to the device in pieces of about this size.
constexpr qsizetype WriteBytes = 64 * 1024;

void appendNumber(QByteArray &out, long long value)
{
    // A 64-bit value takes at most 20 characters with its sign, so 24 are enough and the result of
    // to_chars needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

// A row's numbered cell: empty for 0, as a register of no pattern or segment has.
void appendCount(QByteArray &out, int value)
{
    if (value)
        appendNumber(out, value);
}

// The kind's letters, as kindName() has them.
const char *kindLetters(RegisterKind kind)
{
    switch (kind) {
    case RegisterKind::Rrp:
        return "rrp";
    case RegisterKind::Rup:
        return "rup";
    case RegisterKind::Rpd:
        return "rpd";
    case RegisterKind::Rsd:
        return "rsd";
    case RegisterKind::Rtd:
        return "rtd";
    }
    return "";
}

void appendMetaRow(QByteArray &out, const char *name, const QString &value)
{
    // The commas keep the seven columns of a register row: pattern, segment and register stay
    // empty, the name is fifth, the raw cell is empty and the value is seventh.
    out.append("meta,,,,");
    out.append(csvField(QLatin1String(name)).toUtf8());
    out.append(",,");
    out.append(csvField(value).toUtf8());
    out.append("\r\n");
}
} // namespace

BackupWriter::BackupWriter(QIODevice *device, const BackupHeader &header)
    : m_device(device), m_header(header), m_names(header.firmware)
{
    m_buffer.reserve(WriteBytes + 4096);
}

bool BackupWriter::flush()
{
    // The buffer is emptied whether or not the write succeeds, so no bytes are offered to the
    // device twice.
    if (m_ok && !m_buffer.isEmpty())
        m_ok = m_device->write(m_buffer) == m_buffer.size();
    m_buffer.clear();
    return m_ok;
}

bool BackupWriter::flushWhenFull()
{
    // Below the threshold nothing is written, so true means only that no failure has been seen
    // yet; a device error may first show in a later row or in finish().
    return m_buffer.size() < WriteBytes ? m_ok : flush();
}

bool BackupWriter::writeHeader()
{
    using namespace BackupLayout;
    const BackupHeader &h = m_header;
    const FirmwareLimits limits = h.limits();
    m_buffer.append(HeadingRow).append("\r\n");
    for (const MetaName &meta : MetaNames) {
        QString value;
        switch (meta.key) {
        case MetaKey::Format:
            value = QLatin1String(ClosedFormat);
            break;
        case MetaKey::Program:
            value = h.program;
            break;
        case MetaKey::Date:
            value = h.date;
            break;
        case MetaKey::Port:
            value = h.port;
            break;
        case MetaKey::Settings:
            value = h.settings;
            break;
        case MetaKey::Station:
            // Station 0 is written as an empty cell.
            value = h.station ? QString::number(h.station) : QString();
            break;
        case MetaKey::Identification:
            value = h.identification;
            break;
        case MetaKey::Firmware:
            value = h.firmwareText;
            break;
        // The keys not named above are limits, written as plain numbers.
        default:
            value = QString::number(limitOf(meta.key, limits));
            break;
        }
        appendMetaRow(m_buffer, meta.name, isTextMeta(meta.key) ? spreadsheetText(value) : value);
    }
    return flushWhenFull();
}

// The number is used directly as an index, so it must not be negative: register 12 as the first of
// its kind makes 13 slots. The reference returned may be invalidated when a higher number of the
// same kind grows the list, so use it at once.
const QByteArray &BackupWriter::nameField(RegisterKind kind, int registerNumber)
{
    std::vector<std::optional<QByteArray>> &fields = m_nameFields[std::size_t(kind)];
    if (fields.size() <= std::size_t(registerNumber))
        fields.resize(registerNumber + 1);
    std::optional<QByteArray> &field = fields[registerNumber];
    if (!field)
        field = csvField(spreadsheetText(m_names.name(kind, registerNumber))).toUtf8();
    return *field;
}

// The engineering value as engineeringText() gives it, "." as decimal mark, made without a
// QString. Both round the double exactly, and no conversion's shift and decimals leave a value
// that rounds to a signed zero (tst_cli_backupfile compares every raw word of every conversion).
void BackupWriter::appendValue(RegisterKind kind, int registerNumber, quint16 raw)
{
    std::vector<std::optional<RegisterConversion>> &conversions = m_conversions[std::size_t(kind)];
    if (conversions.size() <= std::size_t(registerNumber))
        conversions.resize(registerNumber + 1);
    std::optional<RegisterConversion> &conversion = conversions[registerNumber];
    if (!conversion)
        conversion = registerConversion(kind, registerNumber, m_header.firmware);
    // A plain register shows its raw number unchanged, without going through floating point.
    if (*conversion == RegisterConversion::plain()) {
        appendNumber(m_buffer, raw);
        return;
    }
    char text[64];
    // The shift is added after the division, so it is in engineering units: raw 250 with divisor
    // 10, shift -5 and 1 decimal gives 20.0.
    const double value = raw / conversion->divisor + conversion->shift;
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                   conversion->decimals)
                         .ptr;
    m_buffer.append(text, end - text);
}

bool BackupWriter::writeRow(const BackupRow &row)
{
    if (!m_ok)
        return false;
    const RegisterKey &k = row.key;
    // An rpd row of pattern 2, segment 0 and register 5 begins "rpd,2,,5,".
    m_buffer.append(kindLetters(k.kind)).append(',');
    appendCount(m_buffer, k.pattern);
    m_buffer.append(',');
    appendCount(m_buffer, k.segment);
    m_buffer.append(',');
    appendNumber(m_buffer, k.registerNumber);
    m_buffer.append(',').append(nameField(k.kind, k.registerNumber)).append(',');
    if (k.kind == RegisterKind::Rtd) {
        m_buffer.append(row.text.bytes().toByteArray().toHex()).append(',');
        m_buffer.append(
            csvField(spreadsheetText(textForDisplay(decodeTextField(row.text)))).toUtf8());
    } else {
        appendNumber(m_buffer, row.raw);
        m_buffer.append(',');
        appendValue(k.kind, k.registerNumber, row.raw);
    }
    m_buffer.append("\r\n");
    // Header rows are not counted, only register rows; finish() writes this number for a reader to
    // check against.
    ++m_rows;
    return flushWhenFull();
}

bool BackupWriter::writeBlock(const RegisterBlock &block, const QList<quint16> &words,
                              const QList<TextField> &texts)
{
    // Registers are numbered from 1 by position, so the lists must start at the block's first
    // register: texts[0] becomes register 1. The kind decides which list is used, and the other is
    // ignored.
    if (block.kind == RegisterKind::Rtd) {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (!writeRow({{block.kind, block.pattern, block.segment, int(i) + 1}, 0, texts[i]}))
                return false;
        }
        return true;
    }
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!writeRow({{block.kind, block.pattern, block.segment, int(i) + 1}, words[i], {}}))
            return false;
    }
    return true;
}

bool BackupWriter::finish()
{
    if (!m_ok)
        return false;
    m_buffer.append("meta,,,,").append(BackupLayout::ClosingName).append(",,");
    appendNumber(m_buffer, m_rows);
    m_buffer.append("\r\n");
    // Flushed whatever its size, or a tail shorter than WriteBytes, closing row included, would
    // stay in the buffer. The device itself is neither flushed nor closed here.
    return flush();
}
