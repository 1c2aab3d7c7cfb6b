#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// RFC 4180 records read one at a time, so that a large file never exists twice in memory:
// fields split at commas, a field in double quotes may hold commas, line ends and doubled
// quotes; records end at CR LF or LF. Empty lines are skipped.
struct CsvRecord
{
    int line = 0; // where the record starts, from 1
    QList<QByteArray> fields;
};

class CsvReader
{
public:
    explicit CsvReader(QByteArrayView text) : m_text(text) {}

    enum class Result { Record, End, Error };
    // The next record; on Error, errorLine() and errorReason() say where and why (a quote
    // that is never closed, text right after a closing quote).
    Result next(CsvRecord *record);
    int errorLine() const { return m_errorLine; }
    QString errorReason() const { return m_errorReason; }

private:
    bool atLineEnd() const;
    Result fail(int line, const QString &reason);

    QByteArrayView m_text;
    qsizetype m_at = 0;
    int m_line = 1;
    int m_errorLine = 0;
    QString m_errorReason;
};
