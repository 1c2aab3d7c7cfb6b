#include "cli/CsvReader.h"

std::optional<QList<CsvRecord>> parseCsv(QByteArrayView text, CsvError *error)
{
    QList<CsvRecord> records;
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // An empty line, or the CR LF of one.
        if (text[i] == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') {
            ++line;
            i += 2;
            continue;
        }
        CsvRecord record{line, {}};
        for (;;) {
            QByteArray field;
            if (i < n && text[i] == '"') {
                const int opened = line;
                ++i;
                for (;;) {
                    if (i >= n) {
                        *error = {opened, QStringLiteral("a quoted field is never closed")};
                        return std::nullopt;
                    }
                    if (text[i] == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            field.append('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == '\n')
                        ++line;
                    field.append(text[i]);
                    ++i;
                }
                if (i < n && text[i] != ',' && text[i] != '\n' &&
                    !(text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')) {
                    *error = {line, QStringLiteral("text after a closing quote")};
                    return std::nullopt;
                }
            } else {
                while (i < n && text[i] != ',' && text[i] != '\n' &&
                       !(text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')) {
                    field.append(text[i]);
                    ++i;
                }
            }
            record.fields << field;
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        records << record;
        if (i < n) {
            i += text[i] == '\r' ? 2 : 1;
            ++line;
        }
    }
    return records;
}
