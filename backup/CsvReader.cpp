#include "backup/CsvReader.h"

bool CsvReader::atLineEnd() const
{
    return m_text[m_at] == '\n' ||
           (m_text[m_at] == '\r' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n');
}

CsvReader::Result CsvReader::fail(int line, const QString &reason)
{
    m_errorLine = line;
    m_errorReason = reason;
    return Result::Error;
}

CsvReader::Result CsvReader::next(CsvRecord *record)
{
    const qsizetype n = m_text.size();
    // Empty lines.
    while (m_at < n && atLineEnd()) {
        m_at += m_text[m_at] == '\r' ? 2 : 1;
        ++m_line;
    }
    if (m_at >= n)
        return Result::End;
    record->line = m_line;
    record->fields.clear();
    for (;;) {
        QByteArray field;
        if (m_at < n && m_text[m_at] == '"') {
            const int opened = m_line;
            ++m_at;
            for (;;) {
                if (m_at >= n)
                    return fail(opened, QStringLiteral("a quoted field is never closed"));
                const char c = m_text[m_at];
                if (c == '"') {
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
            if (m_at < n && m_text[m_at] != ',' && !atLineEnd())
                return fail(m_line, QStringLiteral("text after a closing quote"));
        } else {
            const qsizetype start = m_at;
            while (m_at < n && m_text[m_at] != ',' && !atLineEnd())
                ++m_at;
            field = m_text.sliced(start, m_at - start).toByteArray();
        }
        record->fields << field;
        if (m_at < n && m_text[m_at] == ',') {
            ++m_at;
            continue;
        }
        break;
    }
    if (m_at < n) {
        m_at += m_text[m_at] == '\r' ? 2 : 1;
        ++m_line;
    }
    return Result::Record;
}
