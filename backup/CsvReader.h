#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class QIODevice;

// RFC 4180 records read one at a time, from text in memory or from a device a piece at a time,
// so that a large file never exists whole in memory: fields split at commas, a field in double
// quotes may hold commas, line ends and doubled quotes; records end at CR LF or LF. Empty lines
// are skipped. A record is at most MaxRecordBytes long, so that what one holds stays bounded
// whatever the file holds.
struct CsvRecord
{
    int line = 0; // where the record starts, from 1
    QList<QByteArray> fields;
};

class CsvReader
{
public:
    static constexpr qsizetype MaxRecordBytes = 64 * 1024;

    explicit CsvReader(QByteArrayView text) : m_text(text) {}
    // Read in pieces as the records need them; the device stays the caller's.
    explicit CsvReader(QIODevice *device) : m_device(device) {}

    enum class Result { Record, End, Error };
    // The next record; on Error, errorLine() and errorReason() say where and why (a quote
    // that is never closed, text right after a closing quote, a record over MaxRecordBytes,
    // a device that cannot be read).
    Result next(CsvRecord *record);
    int errorLine() const { return m_errorLine; }
    QString errorReason() const { return m_errorReason; }
    // The line the reader stands on: after End, one past the text's last line feed.
    int line() const { return m_line; }

private:
    bool atLineEnd(qsizetype at) const;
    // From a device: at least MaxRecordBytes and a line end ahead of the reading point in
    // m_text, unless the device ends sooner. False when the device fails.
    bool fill();
    Result fail(int line, const QString &reason);

    QIODevice *m_device = nullptr;
    QByteArray m_buffer; // what was read from the device and not yet taken
    bool m_deviceEnded = false;
    QByteArrayView m_text;
    qsizetype m_at = 0;
    int m_line = 1;
    int m_errorLine = 0;
    QString m_errorReason;
};
