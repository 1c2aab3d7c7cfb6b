#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Results as rows under named columns, printed for people (aligned columns under headings), as
// CSV (RFC 4180, heading row first) or as JSON (an array of objects keyed by column, numbers
// as numbers).
class OutputTable
{
public:
    enum class Format { Text, Csv, Json };
    // "text", "csv" or "json"; nothing for anything else.
    static std::optional<Format> formatFromName(const QString &name);

    struct Column
    {
        QString key;     // the JSON key and CSV heading, e.g. "raw"
        QString heading; // shown to people, e.g. "Raw"
        bool numeric = false;
    };

    explicit OutputTable(QList<Column> columns);

    void addRow(const QStringList &cells);
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QList<Column> &columns() const { return m_columns; }
    const QList<QStringList> &rows() const { return m_rows; }
    QString render(Format format) const;

private:
    QString renderText() const;
    QString renderCsv() const;
    QString renderJson() const;

    QList<Column> m_columns;
    QList<QStringList> m_rows;
};

// One CSV field, quoted when it holds a comma, a quote, CR or LF, or starts or ends with a
// space.
QString csvField(const QString &text);

// A text as a spreadsheet shows it rather than runs it: one that begins with "=", "+", "-",
// "@", a tab or a carriage return, which a spreadsheet takes for a formula, gets a "'" before
// it (OWASP's advice against CSV injection). So does one whose leading "'"s stand before such a
// character, so that the first "'" of a guarded text is always the guard and a file read back
// gives the text exactly. Every text cell of every CSV the program writes goes through this;
// numbers such as -40.00 do not.
QString spreadsheetText(const QString &text);
// The text that spreadsheetText() guarded, from a CSV field; a field without the guard as it
// is.
QString fromSpreadsheetText(const QString &field);
