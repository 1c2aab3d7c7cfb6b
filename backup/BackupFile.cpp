#include "backup/BackupFile.h"

#include "station/NumberList.h"

#include "backup/CsvReader.h"
#include "backup/OutputTable.h"
#include "link/NumberText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <limits>

namespace {
const QByteArray HeadingRow = "kind,pattern,segment,register,name,raw,value";
constexpr int FieldCount = 7;
const QString Meta = QStringLiteral("meta");
// The format that ends with a closing row; a file without a format row is of the one before.
const QString ClosedFormat = QStringLiteral("2");
// The closing row's name: "meta,,,,rows,,N", N the register rows above it.
const QString ClosingName = QStringLiteral("rows");

// The header rows, in the order they are written.
enum class MetaKey {
    Format,
    Program,
    Date,
    Port,
    Settings,
    Station,
    Identification,
    Firmware,
    RunParams,
    UserParams,
    Patterns,
    Segments,
    Texts
};
struct MetaName
{
    MetaKey key;
    const char *name;
};
constexpr MetaName MetaNames[] = {
    {MetaKey::Format, "format"},
    {MetaKey::Program, "program"},
    {MetaKey::Date, "date"},
    {MetaKey::Port, "port"},
    {MetaKey::Settings, "settings"},
    {MetaKey::Station, "station"},
    {MetaKey::Identification, "identification"},
    {MetaKey::Firmware, "firmware"},
    {MetaKey::RunParams, "run parameters"},
    {MetaKey::UserParams, "user parameters"},
    {MetaKey::Patterns, "patterns"},
    {MetaKey::Segments, "segments"},
    {MetaKey::Texts, "texts"},
};

int limitOf(MetaKey key, const FirmwareLimits &limits)
{
    switch (key) {
    case MetaKey::RunParams:
        return limits.runParams;
    case MetaKey::UserParams:
        return limits.userParams;
    case MetaKey::Patterns:
        return limits.patterns;
    case MetaKey::Segments:
        return limits.segments;
    case MetaKey::Texts:
        return limits.texts;
    default:
        return 0;
    }
}

// The header rows whose value is a text rather than a number.
bool isTextMeta(MetaKey key)
{
    switch (key) {
    case MetaKey::Program:
    case MetaKey::Date:
    case MetaKey::Port:
    case MetaKey::Settings:
    case MetaKey::Identification:
        return true;
    default:
        return false;
    }
}

QString csvLine(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted << csvField(field);
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString number(int value)
{
    return value ? QString::number(value) : QString();
}

// The text of a field, or nothing for bytes that are not UTF-8.
std::optional<QString> utf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A whole number of digits only, within low..high.
std::optional<int> digits(const QString &text, int low, int high)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,9}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const int value = text.toInt();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

class Parser
{
public:
    explicit Parser(Backup &backup) : m_backup(backup) {}

    // False, with the reason, for a bad record.
    bool take(const CsvRecord &record, const QStringList &fields, QString *reason);
    // `endLine`: the line after the last record, where a cut file stops. False with the line
    // and reason for a bad file; `warning` for a file that may be cut but cannot tell.
    bool finish(int endLine, BackupFile::Error *error, QString *warning);
    // A bad row read past: one the closing row counts, unless it is a header row.
    void skip(const CsvRecord &record)
    {
        if (record.fields.value(0) != Meta.toLatin1())
            ++m_skippedRows;
    }

private:
    bool takeMeta(int line, const QStringList &fields, QString *reason);
    bool takeRegister(RegisterKind kind, int line, const QStringList &fields, QString *reason);

    Backup &m_backup;
    QHash<QString, int> m_metaSeen;
    QList<std::pair<MetaKey, int>> m_counts;
    bool m_firmwareKnown = false;
    bool m_closedFormat = false; // a format row says a closing row ends the file
    int m_closingLine = 0;
    QHash<qint64, int> m_keyLines; // packed key -> line
    RegisterKey m_lastKey;
    bool m_sorted = true;
    qsizetype m_skippedRows = 0;
};

bool Parser::takeMeta(int line, const QStringList &fields, QString *reason)
{
    const QString &name = fields[4];
    const QString &value = fields[6];
    if (!fields[1].isEmpty() || !fields[2].isEmpty() || !fields[3].isEmpty() ||
        !fields[5].isEmpty()) {
        *reason = QStringLiteral("a header row has only a name and a value");
        return false;
    }
    if (name == ClosingName) {
        const std::optional<int> count = digits(value, 0, std::numeric_limits<int>::max());
        if (!count) {
            *reason = QStringLiteral("closing row: \"%1\" is not a count of rows").arg(value);
            return false;
        }
        if (*count != m_backup.rows.size() + m_skippedRows) {
            *reason = QStringLiteral("the closing row counts %1 register rows, but %2 come before "
                                     "it: rows were lost or added")
                          .arg(*count)
                          .arg(m_backup.rows.size() + m_skippedRows);
            return false;
        }
        m_closingLine = line;
        return true;
    }
    if (!m_backup.rows.isEmpty()) {
        *reason = QStringLiteral("header row \"%1\" after the registers").arg(name);
        return false;
    }
    const MetaName *meta = nullptr;
    for (const MetaName &candidate : MetaNames) {
        if (name == QLatin1String(candidate.name))
            meta = &candidate;
    }
    if (!meta) {
        *reason = QStringLiteral("unknown header row \"%1\"").arg(name);
        return false;
    }
    if (m_metaSeen.contains(name)) {
        *reason = QStringLiteral("header row \"%1\" again").arg(name);
        return false;
    }
    m_metaSeen.insert(name, 1);
    BackupHeader &header = m_backup.header;
    const QString text = isTextMeta(meta->key) ? fromSpreadsheetText(value) : value;
    switch (meta->key) {
    case MetaKey::Format:
        if (value != ClosedFormat) {
            *reason = QStringLiteral("format \"%1\" is not one this program reads (%2)")
                          .arg(value, ClosedFormat);
            return false;
        }
        m_closedFormat = true;
        return true;
    case MetaKey::Program:
        header.program = text;
        return true;
    case MetaKey::Date:
        header.date = text;
        return true;
    case MetaKey::Port:
        header.port = text;
        return true;
    case MetaKey::Settings:
        header.settings = text;
        return true;
    case MetaKey::Station:
        if (value.isEmpty())
            return true;
        if (const std::optional<int> station = digits(value, 1, 999)) {
            header.station = *station;
            return true;
        }
        *reason = QStringLiteral("station \"%1\" is not 1 to 999").arg(value);
        return false;
    case MetaKey::Identification:
        header.identification = text;
        return true;
    case MetaKey::Firmware: {
        static const QRegularExpression form(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3})?$"));
        if (!value.isEmpty() && !form.match(value).hasMatch()) {
            *reason = QStringLiteral("firmware \"%1\" is not a version such as 2.20").arg(value);
            return false;
        }
        header.firmwareText = value;
        header.firmware = readNumber(value);
        m_firmwareKnown = true;
        return true;
    }
    default:
        break;
    }
    const std::optional<int> count = digits(value, 0, 100000);
    if (!count) {
        *reason = QStringLiteral("%1 \"%2\" is not a count").arg(name, value);
        return false;
    }
    m_counts.append({meta->key, *count});
    return true;
}

bool Parser::takeRegister(RegisterKind kind, int line, const QStringList &fields, QString *reason)
{
    if (!m_firmwareKnown) {
        *reason = QStringLiteral("a register row before the firmware row");
        return false;
    }
    const FirmwareLimits limits = m_backup.header.limits();
    const QString name = kindName(kind);
    const QString firmware = QStringLiteral(" for firmware %1").arg(m_backup.header.firmwareText);
    RegisterKey key{kind, 0, 0, 0};
    const bool hasPattern = kind == RegisterKind::Rpd || kind == RegisterKind::Rsd;
    const bool hasSegment = kind == RegisterKind::Rsd;
    if (hasPattern) {
        const std::optional<int> pattern = digits(fields[1], 1, limits.patterns);
        if (!pattern) {
            *reason = QStringLiteral("%1 pattern \"%2\" out of range (1 ~ %3%4)")
                          .arg(name, fields[1])
                          .arg(limits.patterns)
                          .arg(firmware);
            return false;
        }
        key.pattern = *pattern;
    } else if (!fields[1].isEmpty()) {
        *reason = QStringLiteral("%1 has no pattern").arg(name);
        return false;
    }
    if (hasSegment) {
        const std::optional<int> segment = digits(fields[2], 1, limits.segments);
        if (!segment) {
            *reason = QStringLiteral("%1 segment \"%2\" out of range (1 ~ %3)")
                          .arg(name, fields[2])
                          .arg(limits.segments);
            return false;
        }
        key.segment = *segment;
    } else if (!fields[2].isEmpty()) {
        *reason = QStringLiteral("%1 has no segment").arg(name);
        return false;
    }
    const int count = blockRegisterCount(kind, limits);
    const std::optional<int> reg = digits(fields[3], 1, count);
    if (!reg) {
        *reason = QStringLiteral("%1 register \"%2\" out of range (1 ~ %3%4)")
                      .arg(name, fields[3])
                      .arg(count)
                      .arg(firmware);
        return false;
    }
    key.registerNumber = *reg;

    BackupRow row{key, 0, {}};
    const QString &raw = fields[5];
    const QString &value = fields[6];
    if (kind == RegisterKind::Rtd) {
        if (!raw.isEmpty()) {
            static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
            if (!hex.match(raw).hasMatch()) {
                *reason = QStringLiteral("text bytes \"%1\" are not hexadecimal").arg(raw);
                return false;
            }
            QByteArray bytes = QByteArray::fromHex(raw.toLatin1());
            if (bytes.size() > TextField::Size) {
                *reason = QStringLiteral("text of %1 bytes; a text holds at most %2")
                              .arg(bytes.size())
                              .arg(TextField::Size);
                return false;
            }
            bytes.resize(TextField::Size, '\0');
            row.text = *TextField::fromBytes(bytes);
        } else {
            const EncodedText encoded = encodeTextField(fromSpreadsheetText(value));
            if (!encoded.fitsCodePage) {
                *reason = QStringLiteral("text \"%1\" has characters that code page %2 cannot "
                                         "hold")
                              .arg(value)
                              .arg(AnsiText::codePage());
                return false;
            }
            if (!encoded.field) {
                *reason = QStringLiteral("text of %1 bytes; a text holds at most %2")
                              .arg(encoded.byteCount)
                              .arg(TextField::Size);
                return false;
            }
            row.text = *encoded.field;
        }
    } else if (!raw.isEmpty()) {
        const std::optional<int> word = digits(raw, 0, 65535);
        if (!word) {
            *reason = QStringLiteral("raw value \"%1\" is not a 16-bit number").arg(raw);
            return false;
        }
        row.raw = static_cast<quint16>(*word);
    } else {
        if (!isDecimalNumber(value)) {
            *reason =
                QStringLiteral("neither a raw value nor a number as value (\"%1\")").arg(value);
            return false;
        }
        const RegisterConversion conversion =
            registerConversion(kind, key.registerNumber, m_backup.header.firmware);
        const std::int32_t word = conversion.rawFromEntry(value);
        if (!isDataWord(word)) {
            *reason = QStringLiteral("value %1 out of range: %2")
                          .arg(value.trimmed(), conversion.rangeText());
            return false;
        }
        row.raw = static_cast<quint16>(word);
    }

    // Every number is checked above to lie below 4096.
    const qint64 packed = (qint64(kind) << 36) | (qint64(key.pattern) << 24) |
                          (qint64(key.segment) << 12) | key.registerNumber;
    if (const auto seen = m_keyLines.constFind(packed); seen != m_keyLines.cend()) {
        *reason = QStringLiteral("duplicate of line %1").arg(*seen);
        return false;
    }
    m_keyLines.insert(packed, line);
    if (!m_backup.rows.isEmpty() && key < m_lastKey)
        m_sorted = false;
    m_lastKey = key;
    m_backup.rows.append(row);
    return true;
}

bool Parser::take(const CsvRecord &record, const QStringList &fields, QString *reason)
{
    if (m_closingLine) {
        *reason = QStringLiteral("a row after the closing row of line %1").arg(m_closingLine);
        return false;
    }
    if (fields.size() != FieldCount) {
        *reason = QStringLiteral("%1 fields; a row has %2").arg(fields.size()).arg(FieldCount);
        return false;
    }
    if (fields[0] == Meta)
        return takeMeta(record.line, fields, reason);
    const std::optional<RegisterKind> kind = kindFromName(fields[0]);
    if (!kind) {
        *reason = QStringLiteral("unknown kind \"%1\"").arg(fields[0]);
        return false;
    }
    return takeRegister(*kind, record.line, fields, reason);
}

bool Parser::finish(int endLine, BackupFile::Error *error, QString *warning)
{
    if (!m_closingLine && m_closedFormat) {
        *error = {endLine, QStringLiteral("the file ends before its closing row \"%1\": it was "
                                          "cut short")
                               .arg(ClosingName)};
        return false;
    }
    if (!m_firmwareKnown) {
        error->reason = QStringLiteral("no firmware row");
        return false;
    }
    const FirmwareLimits limits = m_backup.header.limits();
    for (const auto &[key, count] : m_counts) {
        if (count != limitOf(key, limits)) {
            const char *name = "";
            for (const MetaName &meta : MetaNames) {
                if (meta.key == key)
                    name = meta.name;
            }
            error->reason = QStringLiteral("%1 %2, but firmware %3 has %4")
                                .arg(QLatin1String(name))
                                .arg(count)
                                .arg(m_backup.header.firmwareText)
                                .arg(limitOf(key, limits));
            return false;
        }
    }
    if (!m_sorted)
        std::sort(m_backup.rows.begin(), m_backup.rows.end(),
                  [](const BackupRow &a, const BackupRow &b) { return a.key < b.key; });
    if (!m_closingLine)
        *warning = QStringLiteral("no closing row (a backup from before files had one): read as "
                                  "it stands, though it cannot show whether it was cut short");
    return true;
}
} // namespace

QByteArray BackupFile::format(const Backup &backup)
{
    const BackupHeader &h = backup.header;
    const FirmwareLimits limits = h.limits();
    QString text = QString::fromLatin1(HeadingRow) + QStringLiteral("\r\n");
    for (const MetaName &meta : MetaNames) {
        QString value;
        switch (meta.key) {
        case MetaKey::Format:
            value = ClosedFormat;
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
            value = number(h.station);
            break;
        case MetaKey::Identification:
            value = h.identification;
            break;
        case MetaKey::Firmware:
            value = h.firmwareText;
            break;
        default:
            value = QString::number(limitOf(meta.key, limits));
            break;
        }
        text += csvLine({Meta,
                         {},
                         {},
                         {},
                         QLatin1String(meta.name),
                         {},
                         isTextMeta(meta.key) ? spreadsheetText(value) : value});
    }
    const RegisterNames names(h.firmware);
    for (const BackupRow &row : backup.rows) {
        const RegisterKey &k = row.key;
        QStringList fields = {kindName(k.kind), number(k.pattern), number(k.segment),
                              QString::number(k.registerNumber),
                              spreadsheetText(names.name(k.kind, k.registerNumber))};
        if (k.kind == RegisterKind::Rtd) {
            fields << QString::fromLatin1(row.text.bytes().toByteArray().toHex())
                   << spreadsheetText(textForDisplay(decodeTextField(row.text)));
        } else {
            fields << QString::number(row.raw)
                   << engineeringText(k.kind, k.registerNumber, h.firmware, row.raw);
        }
        text += csvLine(fields);
    }
    text += csvLine({Meta, {}, {}, {}, ClosingName, {}, QString::number(backup.rows.size())});
    return text.toUtf8();
}

std::optional<Backup> BackupFile::parse(QByteArrayView text, Error *error, QString *warning,
                                        QList<Error> *badLines)
{
    warning->clear();
    // A spreadsheet's "CSV UTF-8" begins with a byte-order mark.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    CsvReader reader(text);
    CsvRecord record;
    const CsvReader::Result first = reader.next(&record);
    if (first == CsvReader::Result::Error) {
        *error = {reader.errorLine(), reader.errorReason()};
        return std::nullopt;
    }
    if (first == CsvReader::Result::End || record.fields.join(',') != HeadingRow) {
        *error = {first == CsvReader::Result::End ? 1 : record.line,
                  QStringLiteral("not a vq742-cli backup: the first line must be ") +
                      QString::fromLatin1(HeadingRow)};
        return std::nullopt;
    }
    Backup backup;
    Parser parser(backup);
    QStringList fields;
    for (;;) {
        const CsvReader::Result result = reader.next(&record);
        if (result == CsvReader::Result::End)
            break;
        if (result == CsvReader::Result::Error) {
            *error = {reader.errorLine(), reader.errorReason()};
            return std::nullopt;
        }
        fields.clear();
        for (const QByteArray &field : std::as_const(record.fields)) {
            const std::optional<QString> decoded = utf8(field);
            if (!decoded)
                break;
            fields << *decoded;
        }
        QString reason;
        if (fields.size() != record.fields.size())
            reason = QStringLiteral("bytes that are not UTF-8 text");
        else if (parser.take(record, fields, &reason))
            continue;
        if (!badLines) {
            *error = {record.line, reason};
            return std::nullopt;
        }
        badLines->append({record.line, reason});
        parser.skip(record);
    }
    if (badLines && !badLines->isEmpty()) {
        *error = badLines->first();
        return std::nullopt;
    }
    *error = {};
    if (!parser.finish(int(text.count('\n')) + 1, error, warning))
        return std::nullopt;
    return backup;
}

bool BackupFile::save(const QString &path, const Backup &backup, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = format(backup);
    // Flushed before the commit: a file smaller than the write buffer reaches the disk only
    // when it closes, and a full disk found there must not replace the old file.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

std::optional<Backup> BackupFile::load(const QString &path, Error *error, QString *warning,
                                       QList<Error> *badLines)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        *error = {0, info.exists() ? QStringLiteral("not a regular file")
                                   : QStringLiteral("no such file")};
        return std::nullopt;
    }
    if (info.size() > MaxFileBytes) {
        *error = {
            0,
            QStringLiteral("%1 bytes; a backup is at most %2").arg(info.size()).arg(MaxFileBytes)};
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = {0, file.errorString()};
        return std::nullopt;
    }
    // Read with the limit: the file may have grown since it was looked at.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes) {
        *error = {0, QStringLiteral("larger than %1 bytes").arg(MaxFileBytes)};
        return std::nullopt;
    }
    return parse(bytes, error, warning, badLines);
}

QString BackupFile::errorText(const QString &path, const Error &error)
{
    if (error.line > 0)
        return QStringLiteral("%1: line %2: %3").arg(path).arg(error.line).arg(error.reason);
    return QStringLiteral("%1: %2").arg(path, error.reason);
}
