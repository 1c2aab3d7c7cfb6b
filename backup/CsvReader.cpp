/*
 * Parses CSV records by moving one position through a view, either of the caller's text or of a
 * buffer refilled from a device. Each pass of next() lets fill() bring a record of the largest
 * size into view before it skips an empty line or starts on the fields, so the field loops never
 * read the device themselves. The line count moves along with the position, which is how records
 * and errors get their line.
 */
#include "backup/CsvReader.h"

#include <QIODevice>

namespace {
// What one read from a device asks for.
constexpr qsizetype ReadBytes = 256 * 1024;
// A line end after a record of the largest size.
constexpr qsizetype Lookahead = CsvReader::MaxRecordBytes + 2;
} // namespace

bool CsvReader::atLineEnd(qsizetype at) const
{
    // A CR counts only with an LF right after it; a lone CR is ordinary field text.
    return m_text[at] == '\n' ||
           (m_text[at] == '\r' && at + 1 < m_text.size() && m_text[at + 1] == '\n');
}

bool CsvReader::fill()
{
    if (!m_device || m_deviceEnded || m_text.size() - m_at >= Lookahead)
        return true;
    // From here until m_text is set again it views bytes that have moved, so every way out below
    // sets it first.
    m_buffer.remove(0, m_at);
    m_at = 0;
    // One read may give fewer bytes than asked for, hence the loop; a read of 0 bytes ends the
    // device for good.
    while (!m_deviceEnded && m_buffer.size() < Lookahead) {
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + ReadBytes);
        const qint64 got = m_device->read(m_buffer.data() + had, ReadBytes);
        m_buffer.resize(had + qMax<qint64>(got, 0));
        if (got < 0) {
            m_text = m_buffer;
            return false;
        }
        m_deviceEnded = got == 0;
    }
    m_text = m_buffer;
    return true;
}

CsvReader::Result CsvReader::fail(int line, const QString &reason)
{
    m_errorLine = line;
    m_errorReason = reason;
    return Result::Error;
}

CsvReader::Result CsvReader::next(CsvRecord *record)
{
    // Empty lines.
    for (;;) {
        if (!fill())
            return fail(m_line, m_device->errorString());
        if (m_at >= m_text.size() || !atLineEnd(m_at))
            break;
        m_at += m_text[m_at] == '\r' ? 2 : 1;
        ++m_line;
    }
    if (m_at >= m_text.size())
        return Result::End;
    record->line = m_line;
    record->fields.clear();
    // Read no further than a record of the largest size and its line end: a longer one is
    // refused there, and memory stays bounded whatever the rest of the line holds.
    const qsizetype start = m_at;
    // With MaxRecordBytes at 65536 the cut falls 65538 bytes after the start: a row of exactly
    // 65536 bytes still shows its CR LF.
    const qsizetype n = qMin(m_text.size(), start + Lookahead);
    const auto tooLong = [&] {
        return fail(record->line, QStringLiteral("a row of more than %1 bytes; a backup's rows "
                                                 "are far shorter")
                                      .arg(MaxRecordBytes));
    };
    for (;;) {
        QByteArray field;
        if (m_at < n && m_text[m_at] == '"') {
            const int opened = m_line;
            ++m_at;
            for (;;) {
                if (m_at >= n)
                    return m_at - start > MaxRecordBytes
                               ? tooLong()
                               : fail(opened, QStringLiteral("a quoted field is never closed"));
                const char c = m_text[m_at];
                if (c == '"') {
                    // A doubled quote stands for one: "a""b" gives a"b.
                    if (m_at + 1 < n && m_text[m_at + 1] == '"') {
                        field.append('"');
                        m_at += 2;
                        continue;
                    }
                    ++m_at;
                    break;
                }
                if (c == '\n')
                    ++m_line;
                field.append(c);
                ++m_at;
            }
            if (m_at < n && m_text[m_at] != ',' && !atLineEnd(m_at))
                return fail(m_line, QStringLiteral("text after a closing quote"));
        } else {
            const qsizetype fieldStart = m_at;
            while (m_at < n && m_text[m_at] != ',' && !atLineEnd(m_at))
                ++m_at;
            field = m_text.sliced(fieldStart, m_at - fieldStart).toByteArray();
        }
        if (m_at - start > MaxRecordBytes)
            return tooLong();
        record->fields << field;
        // A comma promises another field, even an empty one: "a," gives two.
        if (m_at < n && m_text[m_at] == ',') {
            ++m_at;
            continue;
        }
        break;
    }
    if (m_at < m_text.size()) {
        m_at += m_text[m_at] == '\r' ? 2 : 1;
        ++m_line;
    }
    return Result::Record;
}
