/*
 * Collects rows of cells as text and turns them into one of three output forms on request.
 * addRow() brings each row to the number of columns, and the renderers rely on that when they use
 * a cell's index to find its column. The column's numeric flag decides alignment in text, the
 * formula guard in CSV and the value's type in JSON. In CSV the guard goes on first and the
 * quoting after it.
 */
#include "backup/OutputTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
// Whether a spreadsheet would take the text, after any "'"s it begins with, for a formula.
bool leadsToFormula(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'\'')
        ++i;
    return i < text.size() && QStringView(u"=+-@\t\r").contains(text[i]);
}

// A number as the program prints one: what a numeric column holds unless it holds a text.
bool isPrintedNumber(const QString &cell)
{
    // Matches "12" and "-40.00", but not "+5", "1e5" or a lone "-", which are then treated as
    // text.
    static const QRegularExpression form(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return form.match(cell).hasMatch();
}
} // namespace

std::optional<OutputTable::Format> OutputTable::formatFromName(const QString &name)
{
    if (name == QLatin1String("text"))
        return Format::Text;
    if (name == QLatin1String("csv"))
        return Format::Csv;
    if (name == QLatin1String("json"))
        return Format::Json;
    return std::nullopt;
}

OutputTable::OutputTable(QList<Column> columns) : m_columns(std::move(columns)) {}

void OutputTable::addRow(const QStringList &cells)
{
    QStringList row = cells;
    // Missing cells become empty and surplus ones are dropped, so a row always has one cell per
    // column.
    while (row.size() < m_columns.size())
        row << QString();
    m_rows << row.first(m_columns.size());
}

QString OutputTable::render(Format format) const
{
    switch (format) {
    case Format::Text:
        return renderText();
    case Format::Csv:
        return renderCsv();
    case Format::Json:
        return renderJson();
    }
    return {};
}

QString OutputTable::renderText() const
{
    // Nothing found is said by the exit status; headings alone would read as a result.
    if (m_rows.isEmpty())
        return {};
    // Each column is as wide as its longest cell or its heading, whichever is longer.
    QList<qsizetype> widths;
    for (const Column &column : m_columns)
        widths << column.heading.size();
    for (const QStringList &row : m_rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = qMax(widths[i], row[i].size());
    }
    auto line = [&](const QStringList &cells) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const bool last = i + 1 == cells.size();
            if (i > 0)
                text += QStringLiteral("  ");
            if (m_columns[i].numeric)
                text += cells[i].rightJustified(widths[i]);
            else
                text += last ? cells[i] : cells[i].leftJustified(widths[i]);
        }
        // An empty last cell would otherwise leave the padding and separator of the column before
        // it at the end of the line.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text + QLatin1Char('\n');
    };
    QStringList headings;
    for (const Column &column : m_columns)
        headings << column.heading;
    QString text = line(headings);
    for (const QStringList &row : m_rows)
        text += line(row);
    return text;
}

QString csvField(const QString &text)
{
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                       text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
    if (!quote)
        return text;
    // Inner quotes are doubled before the outer ones go on: say "hi" becomes "say ""hi""".
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString spreadsheetText(const QString &text)
{
    // "=1" becomes "'=1" and "'=1" becomes "''=1", while "'abc" stays as it is.
    return leadsToFormula(text) ? QLatin1Char('\'') + text : text;
}

QString fromSpreadsheetText(const QString &field)
{
    // Takes off one "'" only, and only where a formula character follows the run of them: "''=1"
    // gives "'=1", "'abc" is kept whole. It must use the same test as spreadsheetText(), or texts
    // would not come back as they were.
    return field.startsWith(QLatin1Char('\'')) && leadsToFormula(field) ? field.mid(1) : field;
}

QString OutputTable::renderCsv() const
{
    auto line = [](const QStringList &cells) {
        QStringList fields;
        for (const QString &cell : cells)
            fields << csvField(cell);
        return fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    QStringList keys;
    for (const Column &column : m_columns)
        keys << column.key;
    QString text = line(keys);
    for (const QStringList &row : m_rows) {
        // A numeric column holds texts too (a diff's values of a text register).
        QStringList cells;
        for (qsizetype i = 0; i < row.size(); ++i)
            cells << (m_columns[i].numeric && isPrintedNumber(row[i]) ? row[i]
                                                                      : spreadsheetText(row[i]));
        text += line(cells);
    }
    return text;
}

QString OutputTable::renderJson() const
{
    QJsonArray array;
    for (const QStringList &row : m_rows) {
        QJsonObject object;
        for (qsizetype i = 0; i < row.size(); ++i) {
            bool ok = false;
            // The number is converted, not copied, so "-40.00" is written as -40.
            const double number = m_columns[i].numeric ? row[i].toDouble(&ok) : 0.0;
            if (ok)
                object.insert(m_columns[i].key, number);
            else if (m_columns[i].numeric && row[i].isEmpty())
                object.insert(m_columns[i].key, QJsonValue::Null);
            else
                object.insert(m_columns[i].key, row[i]);
        }
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}
