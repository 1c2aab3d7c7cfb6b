/*
 * Turns the CSV records of a backup into checked blocks of rows, holding one block at a time.
 * readHeader() comes first and leaves the record that ends the header pending; nextBlock() then
 * feeds each record through take(), which sends header rows to takeMeta() and register rows to
 * takeRegister() and place(). A block goes out when a row of a later block arrives or the file
 * ends, and finish() judges the file as a whole before the last one. With a list for bad lines,
 * readPast() notes a faulty row and the reading continues; without one the first fault ends it.
 */
#include "backup/BackupReader.h"

#include "backup/BackupDiff.h"
#include "backup/OutputTable.h"
#include "link/NumberText.h"
#include "station/NumberList.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace {
// A spreadsheet's "CSV UTF-8" begins with a byte-order mark.
constexpr QByteArrayView ByteOrderMark("\xEF\xBB\xBF");

QByteArrayView withoutMark(QByteArrayView text)
{
    return text.startsWith(ByteOrderMark) ? text.sliced(ByteOrderMark.size()) : text;
}

// peek() leaves the bytes in the device, so a file without the mark loses nothing.
QIODevice *pastMark(QIODevice *device)
{
    if (device->peek(ByteOrderMark.size()) == ByteOrderMark)
        device->skip(ByteOrderMark.size());
    return device;
}

bool isUtf8(const QByteArray &bytes)
{
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; }))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs only when the result of decode() is assigned to a string, so hasError()
    // depends on this otherwise unused variable. Stateless makes a sequence cut off at the end of
    // the field an error, instead of holding it for more input.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// A whole number of digits only, within low..high.
std::optional<int> digitsIn(QByteArrayView text, int low, int high)
{
    // Nine digits keep the sum within an int: 999999999 fits, while ten digits could pass
    // 2147483647. Leading zeros are taken, so "007" is 7; signs and spaces are refused.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

bool isHexPairs(QByteArrayView text)
{
    return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}
} // namespace

BackupReader::BackupReader(QByteArrayView text) : m_csv(withoutMark(text)) {}

BackupReader::BackupReader(QIODevice *device) : m_csv(pastMark(device)) {}

CsvReader::Result BackupReader::nextRecord(BackupFile::Error *error)
{
    // readHeader() stopped on this record, which still stands in m_record and has passed the UTF-8
    // check, so it is given out again without reading on.
    if (m_recordPending) {
        m_recordPending = false;
        return CsvReader::Result::Record;
    }
    const CsvReader::Result result = m_csv.next(&m_record);
    if (result == CsvReader::Result::Error) {
        *error = {m_csv.errorLine(), m_csv.errorReason()};
        return result;
    }
    // Checked before the fields become strings, since QString::fromUtf8() would silently put
    // replacement characters for bad bytes.
    if (result == CsvReader::Result::Record &&
        !std::all_of(m_record.fields.cbegin(), m_record.fields.cend(), isUtf8)) {
        const QString reason = QStringLiteral("bytes that are not UTF-8 text");
        if (readPast(reason))
            return nextRecord(error);
        *error = {m_record.line, reason};
        return CsvReader::Result::Error;
    }
    return result;
}

bool BackupReader::readPast(const QString &reason)
{
    if (!m_badLines)
        return false;
    m_badLines->append({m_record.line, reason});
    // A bad register row still counts, because the closing row counts it: with 10 register rows of
    // which one is bad, m_rows must reach 10, or the closing row would be reported as well.
    // place() counts only the rows it accepts, so no row counts twice.
    if (m_record.fields.value(0) != BackupLayout::Meta)
        ++m_rows;
    return true;
}

bool BackupReader::readHeader(BackupFile::Error *error)
{
    // The heading is read straight from the CSV reader, so a fault in it ends the reading even
    // when bad rows are being listed.
    const CsvReader::Result first = m_csv.next(&m_record);
    if (first == CsvReader::Result::Error) {
        *error = {m_csv.errorLine(), m_csv.errorReason()};
        return false;
    }
    if (first == CsvReader::Result::End || m_record.fields.join(',') != BackupLayout::HeadingRow) {
        *error = {first == CsvReader::Result::End ? 1 : m_record.line,
                  QStringLiteral("not a vq742-cli backup: the first line must be ") +
                      QLatin1String(BackupLayout::HeadingRow)};
        return false;
    }
    // The header rows, up to the first row of another kind, which nextBlock() takes.
    for (;;) {
        const CsvReader::Result result = nextRecord(error);
        if (result == CsvReader::Result::Error)
            return false;
        // A file of header rows alone is judged whole by nextBlock().
        if (result == CsvReader::Result::End)
            return true;
        // value() gives an empty field where a record is too short, so this test needs no field
        // count. The closing row begins with "meta" too, but it ends the header and is left for
        // nextBlock() to check.
        if (m_record.fields.value(0) != BackupLayout::Meta ||
            m_record.fields.value(4) == BackupLayout::ClosingName) {
            m_recordPending = true;
            return true;
        }
        FileBlock none;
        bool complete = false;
        QString reason;
        // Only header rows get this far, so take() never touches the block or the flag passed to
        // it.
        if (!take(&none, &complete, &reason) && !readPast(reason)) {
            *error = {m_record.line, reason};
            return false;
        }
    }
}

bool BackupReader::takeMeta(QString *reason)
{
    const QList<QByteArray> &fields = m_record.fields;
    const QString name = QString::fromUtf8(fields[4]);
    const QString value = QString::fromUtf8(fields[6]);
    if (!fields[1].isEmpty() || !fields[2].isEmpty() || !fields[3].isEmpty() ||
        !fields[5].isEmpty()) {
        *reason = QStringLiteral("a header row has only a name and a value");
        return false;
    }
    if (fields[6].size() > BackupLayout::MaxMetaValueBytes) {
        *reason = QStringLiteral("a header value of %1 bytes; one holds at most %2")
                      .arg(fields[6].size())
                      .arg(BackupLayout::MaxMetaValueBytes);
        return false;
    }
    // The closing row is settled before the test for register rows below, since it is the one
    // "meta" row that may follow them.
    if (name == QLatin1String(BackupLayout::ClosingName)) {
        const std::optional<int> count = digitsIn(fields[6], 0, std::numeric_limits<int>::max());
        if (!count) {
            *reason = QStringLiteral("closing row: \"%1\" is not a count of rows").arg(value);
            return false;
        }
        if (*count != m_rows) {
            *reason = QStringLiteral("the closing row counts %1 register rows, but %2 come before "
                                     "it: rows were lost or added")
                          .arg(*count)
                          .arg(m_rows);
            return false;
        }
        // The line number doubles as the mark that the closing row has come; take() refuses
        // whatever follows it.
        m_closingLine = m_record.line;
        return true;
    }
    if (m_rows > 0) {
        *reason = QStringLiteral("header row \"%1\" after the registers").arg(name);
        return false;
    }
    const BackupLayout::MetaName *meta = nullptr;
    for (const BackupLayout::MetaName &candidate : BackupLayout::MetaNames) {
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
    // Noted before the value is checked, so a second row of the same name is refused even if the
    // first was faulty.
    m_metaSeen.insert(name, 1);
    BackupHeader &header = m_header;
    const QString text = BackupLayout::isTextMeta(meta->key) ? fromSpreadsheetText(value) : value;
    switch (meta->key) {
    case BackupLayout::MetaKey::Format:
        if (value != QLatin1String(BackupLayout::ClosedFormat)) {
            *reason = QStringLiteral("format \"%1\" is not one this program reads (%2)")
                          .arg(value, QLatin1String(BackupLayout::ClosedFormat));
            return false;
        }
        m_closedFormat = true;
        return true;
    case BackupLayout::MetaKey::Program:
        header.program = text;
        return true;
    case BackupLayout::MetaKey::Date:
        header.date = text;
        return true;
    case BackupLayout::MetaKey::Port:
        header.port = text;
        return true;
    case BackupLayout::MetaKey::Settings:
        header.settings = text;
        return true;
    case BackupLayout::MetaKey::Station:
        if (value.isEmpty())
            return true;
        if (const std::optional<int> station = digitsIn(fields[6], 1, 999)) {
            header.station = *station;
            return true;
        }
        *reason = QStringLiteral("station \"%1\" is not 1 to 999").arg(value);
        return false;
    case BackupLayout::MetaKey::Identification:
        header.identification = text;
        return true;
    case BackupLayout::MetaKey::Firmware: {
        static const QRegularExpression form(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3})?$"));
        if (!value.isEmpty() && !form.match(value).hasMatch()) {
            *reason = QStringLiteral("firmware \"%1\" is not a version such as 2.20").arg(value);
            return false;
        }
        header.firmwareText = value;
        header.firmware = readNumber(value);
        // Register rows and finish() wait on this flag and not on the number, so a firmware row
        // with an empty value counts as known too.
        m_firmwareKnown = true;
        return true;
    }
    default:
        break;
    }
    const std::optional<int> count = digitsIn(fields[6], 0, 100000);
    if (!count) {
        *reason = QStringLiteral("%1 \"%2\" is not a count").arg(name, value);
        return false;
    }
    // The count cannot be judged yet, as the firmware row that sets the limits may come later;
    // finish() compares it.
    m_counts.append({meta->key, *count});
    return true;
}

bool BackupReader::takeRegister(RegisterKind kind, QString *reason)
{
    const QList<QByteArray> &fields = m_record.fields;
    // The ranges of pattern, segment and register and the conversion of values depend on the
    // firmware, so its row has to come first.
    if (!m_firmwareKnown) {
        *reason = QStringLiteral("a register row before the firmware row");
        return false;
    }
    const FirmwareLimits limits = m_header.limits();
    const QString name = kindName(kind);
    const QString firmware = QStringLiteral(" for firmware %1").arg(m_header.firmwareText);
    RegisterKey key{kind, 0, 0, 0};
    // A field that the kind does not use must be empty and is not just ignored: a pattern given in
    // an rup row is an error.
    const bool hasPattern = kind == RegisterKind::Rpd || kind == RegisterKind::Rsd;
    const bool hasSegment = kind == RegisterKind::Rsd;
    if (hasPattern) {
        const std::optional<int> pattern = digitsIn(fields[1], 1, limits.patterns);
        if (!pattern) {
            *reason = QStringLiteral("%1 pattern \"%2\" out of range (1 ~ %3%4)")
                          .arg(name, QString::fromUtf8(fields[1]))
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
        const std::optional<int> segment = digitsIn(fields[2], 1, limits.segments);
        if (!segment) {
            *reason = QStringLiteral("%1 segment \"%2\" out of range (1 ~ %3)")
                          .arg(name, QString::fromUtf8(fields[2]))
                          .arg(limits.segments);
            return false;
        }
        key.segment = *segment;
    } else if (!fields[2].isEmpty()) {
        *reason = QStringLiteral("%1 has no segment").arg(name);
        return false;
    }
    // The same count sizes m_registerLines in open(), so a number that passes here is a valid
    // index there.
    const int count = blockRegisterCount(kind, limits);
    const std::optional<int> reg = digitsIn(fields[3], 1, count);
    if (!reg) {
        *reason = QStringLiteral("%1 register \"%2\" out of range (1 ~ %3%4)")
                      .arg(name, QString::fromUtf8(fields[3]))
                      .arg(count)
                      .arg(firmware);
        return false;
    }
    key.registerNumber = *reg;

    BackupRow row{key, 0, {}};
    const QByteArray &raw = fields[5];
    if (kind == RegisterKind::Rtd) {
        // Bytes in the raw field win: the value field is then not looked at, even if the two
        // disagree.
        if (!raw.isEmpty()) {
            if (!isHexPairs(raw)) {
                *reason = QStringLiteral("text bytes \"%1\" are not hexadecimal")
                              .arg(QString::fromUtf8(raw));
                return false;
            }
            QByteArray bytes = QByteArray::fromHex(raw);
            if (bytes.size() > TextField::Size) {
                *reason = QStringLiteral("text of %1 bytes; a text holds at most %2")
                              .arg(bytes.size())
                              .arg(TextField::Size);
                return false;
            }
            // Shorter bytes are filled up with zeros to the full size: 444f4f52 gives the 4 bytes
            // of "DOOR" and 25 zeros behind them.
            bytes.resize(TextField::Size, '\0');
            row.text = *TextField::fromBytes(bytes);
        } else {
            const QString value = QString::fromUtf8(fields[6]);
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
        const std::optional<int> word = digitsIn(raw, 0, 65535);
        if (!word) {
            *reason = QStringLiteral("raw value \"%1\" is not a 16-bit number")
                          .arg(QString::fromUtf8(raw));
            return false;
        }
        row.raw = static_cast<quint16>(*word);
    } else {
        const QString value = QString::fromUtf8(fields[6]);
        if (!isDecimalNumber(value)) {
            *reason =
                QStringLiteral("neither a raw value nor a number as value (\"%1\")").arg(value);
            return false;
        }
        const RegisterConversion conversion =
            registerConversion(kind, key.registerNumber, m_header.firmware);
        // The result stays in 32 bits until isDataWord() has accepted it, since the cast to
        // quint16 would wrap a number out of range into a plausible one: 65537 would become 1.
        const std::int32_t word = conversion.rawFromEntry(value);
        if (!isDataWord(word)) {
            *reason = QStringLiteral("value %1 out of range: %2")
                          .arg(value.trimmed(), conversion.rangeText());
            return false;
        }
        row.raw = static_cast<quint16>(word);
    }
    // m_row changes only when the whole row has passed, and place() takes it from there.
    m_row = row;
    return true;
}

void BackupReader::open(const RegisterBlock &block)
{
    m_block.block = block;
    m_block.rows.clear();
    m_block.line = m_record.line;
    m_blockOpen = true;
    // One entry per register number, with entry 0 unused, holds the line the register was seen on,
    // or 0 for not yet. Starting afresh for each block is enough to find duplicates, as place()
    // never lets an earlier block come back.
    m_registerLines.assign(std::size_t(blockRegisterCount(block.kind, m_header.limits())) + 1, 0);
}

void BackupReader::handOver(FileBlock *block)
{
    // Rows may stand in any order within their block; registers 3, 1, 2 go out as 1, 2, 3.
    std::sort(m_block.rows.begin(), m_block.rows.end(),
              [](const BackupRow &a, const BackupRow &b) { return a.key < b.key; });
    *block = std::move(m_block);
    m_block = {};
    m_blockOpen = false;
}

// Puts m_row into its block. A row of a later block first closes the open one: after rpd 5, a row
// of rpd 6 hands rpd 5 over through `block`, sets `complete` and then opens rpd 6 with itself as
// the first row, so no row has to be held back.
bool BackupReader::place(FileBlock *block, bool *complete, QString *reason)
{
    const RegisterBlock rowBlock = m_row.key.block();
    if (m_blockOpen && rowBlock != m_block.block) {
        // An open block has at least one row, because the row that opens it cannot be a duplicate,
        // so last() has something to name.
        if (rowBlock < m_block.block) {
            *reason = QStringLiteral("%1 after %2: a backup holds its blocks in key order, each "
                                     "block's rows together")
                          .arg(keyText(m_row.key), keyText(m_block.rows.last().key));
            return false;
        }
        handOver(block);
        *complete = true;
    }
    if (!m_blockOpen)
        open(rowBlock);
    int &seen = m_registerLines[std::size_t(m_row.key.registerNumber)];
    if (seen) {
        *reason = QStringLiteral("duplicate of line %1").arg(seen);
        return false;
    }
    seen = m_record.line;
    m_block.rows.append(m_row);
    ++m_rows;
    return true;
}

bool BackupReader::take(FileBlock *block, bool *complete, QString *reason)
{
    const QList<QByteArray> &fields = m_record.fields;
    if (m_closingLine) {
        *reason = QStringLiteral("a row after the closing row of line %1").arg(m_closingLine);
        return false;
    }
    // takeMeta(), takeRegister() and the lines below index the fields without a check of their
    // own.
    if (fields.size() != BackupLayout::FieldCount) {
        *reason = QStringLiteral("%1 fields; a row has %2")
                      .arg(fields.size())
                      .arg(BackupLayout::FieldCount);
        return false;
    }
    if (fields[0] == BackupLayout::Meta)
        return takeMeta(reason);
    const std::optional<RegisterKind> kind = kindFromName(QString::fromUtf8(fields[0]));
    if (!kind) {
        *reason = QStringLiteral("unknown kind \"%1\"").arg(QString::fromUtf8(fields[0]));
        return false;
    }
    return takeRegister(*kind, reason) && place(block, complete, reason);
}

bool BackupReader::finish(BackupFile::Error *error)
{
    if (!m_closingLine && m_closedFormat) {
        *error = {m_csv.line(), QStringLiteral("the file ends before its closing row \"%1\": it "
                                               "was cut short")
                                    .arg(QLatin1String(BackupLayout::ClosingName))};
        return false;
    }
    if (!m_firmwareKnown) {
        *error = {0, QStringLiteral("no firmware row")};
        return false;
    }
    const FirmwareLimits limits = m_header.limits();
    for (const auto &[key, count] : std::as_const(m_counts)) {
        if (count != BackupLayout::limitOf(key, limits)) {
            const char *name = "";
            for (const BackupLayout::MetaName &meta : BackupLayout::MetaNames) {
                if (meta.key == key)
                    name = meta.name;
            }
            *error = {0, QStringLiteral("%1 %2, but firmware %3 has %4")
                             .arg(QLatin1String(name))
                             .arg(count)
                             .arg(m_header.firmwareText)
                             .arg(BackupLayout::limitOf(key, limits))};
            return false;
        }
    }
    // After the first check above, only a file without a format row can get here without a closing
    // row.
    if (!m_closingLine)
        m_warning = QStringLiteral("no closing row (a backup from before files had one): read as "
                                   "it stands, though it cannot show whether it was cut short");
    return true;
}

// Call readHeader() first, or the heading would be taken for a register row. Blocks before the
// last go out before the closing row has been seen, so only reaching the end shows that the file
// was whole.
BackupReader::Result BackupReader::nextBlock(FileBlock *block, BackupFile::Error *error)
{
    if (m_ended)
        return Result::End;
    for (;;) {
        const CsvReader::Result result = nextRecord(error);
        if (result == CsvReader::Result::Error)
            return Result::Error;
        if (result == CsvReader::Result::End) {
            if (!finish(error))
                return Result::Error;
            // The last block still has to go out, so this makes the call after it return End
            // without reading on.
            m_ended = true;
            if (!m_blockOpen)
                return Result::End;
            handOver(block);
            return Result::Block;
        }
        bool complete = false;
        QString reason;
        // A failure and `complete` never come together: once place() has handed a block over, it
        // opens a new one, in which the row cannot be a duplicate.
        if (!take(block, &complete, &reason) && !readPast(reason)) {
            *error = {m_record.line, reason};
            return Result::Error;
        }
        if (complete)
            return Result::Block;
    }
}

// The reference given to `seen` holds only during the call, since the next block is moved into the
// same object. `seen` may have run for several blocks before an error returns false, so what it
// gathers counts only once true comes back.
bool BackupReader::readToEnd(const std::function<void(const FileBlock &)> &seen,
                             BackupFile::Error *error)
{
    FileBlock block;
    for (;;) {
        switch (nextBlock(&block, error)) {
        case Result::Block:
            seen(block);
            break;
        case Result::End:
            return true;
        case Result::Error:
            return false;
        }
    }
}
