#include "backup/BackupFile.h"
#include "backup/BackupReader.h"
#include "link/ProgramFolder.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QByteArray Heading = "kind,pattern,segment,register,name,raw,value\r\n";
const QByteArray Firmware220 = "meta,,,,firmware,,2.20\r\n";
// The format row of a file that ends with a closing row.
const QByteArray Closed = "meta,,,,format,,2\r\n";

// A small backup of every kind for firmware 2.20.
Backup sample()
{
    Backup backup;
    backup.header = {"vq742-cli 0.1",
                     "2026-01-02T03:04:05Z",
                     "COM1",
                     "115200,N,8,1",
                     1,
                     "VQ742 TEMP/HUMI CONTROLLER F/W V2.20",
                     "2.20",
                     2.2};
    backup.rows.append({{RegisterKind::Rrp, 0, 0, 10}, 12500, {}});
    backup.rows.append({{RegisterKind::Rup, 0, 0, 512}, 65535, {}});
    backup.rows.append({{RegisterKind::Rpd, 100, 0, 81}, 0, {}});
    backup.rows.append({{RegisterKind::Rsd, 1, 100, 29}, 7, {}});
    // Bytes of any code page, a comma, a quote, a line feed, and no terminating zero.
    QByteArray bytes = "A,\"B\"\n\xc4\xe9";
    bytes.append(QByteArray(TextField::Size - bytes.size(), 'x'));
    backup.rows.append({{RegisterKind::Rtd, 0, 0, 111}, 0, *TextField::fromBytes(bytes)});
    return backup;
}
// The rows of a backup read a block at a time from `device`, each block checked to hold only
// its own rows; nothing for a bad file.
std::optional<QList<BackupRow>> readFromDevice(QIODevice *device, BackupFile::Error *error)
{
    BackupReader reader(device);
    if (!reader.readHeader(error))
        return std::nullopt;
    QList<BackupRow> rows;
    const bool read = reader.readToEnd(
        [&rows](const FileBlock &block) {
            for (const BackupRow &row : block.rows) {
                if (row.key.block() != block.block)
                    return;
                rows.append(row);
            }
        },
        error);
    if (!read)
        return std::nullopt;
    return rows;
}
} // namespace

// The backup file: what is written reads back exactly, what a person edited is taken by the
// write rules, every kind of bad line is refused with its line number, a file cut short is
// refused, and no text cell runs as a spreadsheet formula.
class BackupFileTest : public QObject
{
    Q_OBJECT
private slots:
    void readsBackWhatItWrites();
    void takesEditedRows_data();
    void takesEditedRows();
    void refusesBadLines_data();
    void refusesBadLines();
    void listsEveryBadLine();
    void warnsWhereACutCannotShow_data();
    void warnsWhereACutCannotShow();
    void formulaTextsAreGuarded_data();
    void formulaTextsAreGuarded();
    void readsALargeFileInPieces();
    void valuesAreWrittenAsTheirConversionShowsThem_data();
    void valuesAreWrittenAsTheirConversionShowsThem();
};

void BackupFileTest::readsBackWhatItWrites()
{
    const Backup backup = sample();
    const QByteArray text = BackupFile::format(backup);
    BackupFile::Error error;
    QString warning;
    const std::optional<Backup> read = BackupFile::parse(text, &error, &warning);
    QVERIFY2(read, qPrintable(error.reason));
    QCOMPARE(warning, QString());
    QCOMPARE(read->rows, backup.rows);
    QCOMPARE(read->header.identification, backup.header.identification);
    QCOMPARE(read->header.settings, backup.header.settings);
    QCOMPARE(read->header.station, 1);
    QCOMPARE(read->header.firmware, 2.2);
    // Written again, the same bytes: a backup diffs well.
    QCOMPARE(BackupFile::format(*read), text);
    // Saved by a spreadsheet as "CSV UTF-8", behind a byte-order mark.
    const std::optional<Backup> marked = BackupFile::parse("\xEF\xBB\xBF" + text, &error, &warning);
    QVERIFY2(marked, qPrintable(error.reason));
    QCOMPARE(marked->rows, backup.rows);
    QVERIFY(text.startsWith(Heading + Closed));
    QVERIFY(text.contains("meta,,,,user parameters,,512\r\n"));
    QVERIFY(text.contains("rrp,,,10,Run_T_SV,12500,25.00\r\n"));
    // The closing row counts the register rows.
    QVERIFY(text.endsWith("\r\nmeta,,,,rows,,5\r\n"));
}

void BackupFileTest::takesEditedRows_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<quint16>("raw");
    QTest::addColumn<QByteArray>("textBytes");
    QTest::newRow("raw wins over value")
        << QByteArray("rsd,1,1,1,TempSV,5950,99.99") << quint16(5950) << QByteArray();
    QTest::newRow("value by the write rule")
        << QByteArray("rsd,1,1,1,TempSV,,-40.5") << quint16(5950) << QByteArray();
    QTest::newRow("value rounded half to even")
        << QByteArray("rpd,1,,2,Wait Temp,,0.25") << quint16(2) << QByteArray();
    QTest::newRow("2.20 user-parameter map")
        << QByteArray("rup,,,2,,, 25.00 ") << quint16(12500) << QByteArray();
    QTest::newRow("short hexadecimal padded")
        << QByteArray("rtd,,,1,,4142,") << quint16(0) << QByteArray("AB");
    QTest::newRow("text from its value")
        << QByteArray("rtd,,,1,,,\"DOOR, OPEN\"") << quint16(0) << QByteArray("DOOR, OPEN");
    QTest::newRow("a block's rows in any order")
        << QByteArray("rup,,,5,,41,\r\nrup,,,1,,1,") << quint16(1) << QByteArray();
}

void BackupFileTest::takesEditedRows()
{
    QFETCH(QByteArray, row);
    QFETCH(quint16, raw);
    QFETCH(QByteArray, textBytes);
    BackupFile::Error error;
    QString warning;
    const std::optional<Backup> read =
        BackupFile::parse(Heading + Firmware220 + row + "\r\n", &error, &warning);
    QVERIFY2(read, qPrintable(error.reason));
    const BackupRow &first = read->rows.first();
    if (first.key.kind == RegisterKind::Rtd) {
        textBytes.resize(TextField::Size, '\0');
        QCOMPARE(first.text.bytes(), QByteArrayView(textBytes));
    } else {
        QCOMPARE(first.raw, raw);
    }
}

void BackupFileTest::refusesBadLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    const QByteArray head = Heading + Firmware220;
    QTest::newRow("not a backup") << QByteArray("a,b\r\n") << 1
                                  << "not a vq742-cli backup: the first line must be "
                                     "kind,pattern,segment,register,name,raw,value";
    QTest::newRow("empty file") << QByteArray() << 1 << "not a vq742-cli backup";
    QTest::newRow("unknown kind") << head + "rcv,,,1,,1,\r\n" << 3 << "unknown kind \"rcv\"";
    QTest::newRow("too few fields") << head + "rup,,,1,1\r\n" << 3 << "5 fields; a row has 7";
    QTest::newRow("register above the count")
        << head + "rup,,,513,,1,\r\n"
        << 3 << "rup register \"513\" out of range (1 ~ 512 for firmware 2.20)";
    QTest::newRow("register 0") << head + "rrp,,,0,,1,\r\n"
                                << 3
                                << "rrp register \"0\" out of range (1 ~ 13 for firmware 2.20)";
    QTest::newRow("pattern above the firmware's limit")
        << head + "rpd,101,,1,,1,\r\n"
        << 3 << "rpd pattern \"101\" out of range (1 ~ 100 for firmware 2.20)";
    QTest::newRow("segment 101") << head + "rsd,1,101,1,,1,\r\n"
                                 << 3 << "rsd segment \"101\" out of range (1 ~ 100)";
    QTest::newRow("pattern on a user parameter") << head + "rup,3,,1,,1,\r\n"
                                                 << 3 << "rup has no pattern";
    QTest::newRow("raw above 16 bits") << head + "rup,,,1,,65536,\r\n"
                                       << 3 << "raw value \"65536\" is not a 16-bit number";
    QTest::newRow("negative raw") << head + "rup,,,1,,-1,\r\n"
                                  << 3 << "raw value \"-1\" is not a 16-bit number";
    QTest::newRow("raw with a fraction") << head + "rup,,,1,,1.5,\r\n"
                                         << 3 << "raw value \"1.5\" is not a 16-bit number";
    QTest::newRow("edited value out of range")
        << head + "rsd,1,1,1,TempSV,,555.36\r\n"
        << 3 << "value 555.36 out of range: -100.00 ~ 555.35";
    QTest::newRow("edited value not a number") << head + "rsd,1,1,1,TempSV,,abc\r\n"
                                               << 3
                                               << "neither a raw value nor a number as value "
                                                  "(\"abc\")";
    QTest::newRow("text over 29 bytes") << head + "rtd,,,1,," + QByteArray(60, '4') + ",\r\n"
                                        << 3 << "text of 30 bytes; a text holds at most 29";
    QTest::newRow("edited text over 29 bytes") << head + "rtd,,,1,,," + QByteArray(30, 'x') + "\r\n"
                                               << 3 << "text of 30 bytes; a text holds at most 29";
    QTest::newRow("text bytes not hexadecimal") << head + "rtd,,,1,,4g,\r\n"
                                                << 3 << "text bytes \"4g\" are not hexadecimal";
    QTest::newRow("duplicate row") << head + "rup,,,1,,1,\r\nrup,,,2,,1,\r\nrup,,,1,,2,\r\n"
                                   << 5 << "duplicate of line 3";
    QTest::newRow("register before the firmware") << Heading + "rup,,,1,,1,\r\n"
                                                  << 2 << "a register row before the firmware row";
    QTest::newRow("header after the registers")
        << head + "rup,,,1,,1,\r\nmeta,,,,station,,2\r\n"
        << 4 << "header row \"station\" after the registers";
    QTest::newRow("counts not the firmware's") << head + "meta,,,,patterns,,300\r\n"
                                               << 0 << "patterns 300, but firmware 2.20 has 100";
    QTest::newRow("counts below the firmware's") << head + "meta,,,,patterns,,50\r\n"
                                                 << 0 << "patterns 50, but firmware 2.20 has 100";
    QTest::newRow("station 0") << head + "meta,,,,station,,0\r\n"
                               << 3 << "station \"0\" is not 1 to 999";
    QTest::newRow("segment on a pattern row") << head + "rpd,1,5,1,,1,\r\n"
                                              << 3 << "rpd has no segment";
    QTest::newRow("unknown header row") << head + "meta,,,,colour,,red\r\n"
                                        << 3 << "unknown header row \"colour\"";
    QTest::newRow("not UTF-8") << head + "rup,,,1,\xff,1,\r\n"
                               << 3 << "bytes that are not UTF-8 text";
    QTest::newRow("quote never closed") << head + "rup,,,1,\"name,1,\r\nrup,,,2,,1,\r\n"
                                        << 3 << "a quoted field is never closed";
    QTest::newRow("no firmware row") << Heading + "meta,,,,station,,1\r\n"
                                     << 0 << "no firmware row";
    // A line that a quoted line feed moved down still has the number an editor shows.
    QTest::newRow("line numbers count quoted line feeds")
        << head + "rtd,,,1,\"two\nlines\",41,\r\nrup,,,1,,x,\r\n"
        << 5 << "raw value \"x\" is not a 16-bit number";
    // A file that says it ends with a closing row and does not was cut short.
    const QByteArray closed = Heading + Closed + Firmware220;
    const QString cut = "the file ends before its closing row \"rows\": it was cut short";
    QTest::newRow("cut at a row boundary") << closed + "rup,,,1,,1,\r\n" << 5 << cut;
    QTest::newRow("cut inside a value") << closed + "rup,,,1,,1,2" << 4 << cut;
    QTest::newRow("cut after the header") << closed << 4 << cut;
    // The closing row counts, also in a file without the format row.
    QTest::newRow("rows lost") << head + "rup,,,1,,1,\r\nmeta,,,,rows,,2\r\n"
                               << 4
                               << "the closing row counts 2 register rows, but 1 come before it: "
                                  "rows were lost or added";
    QTest::newRow("rows added") << closed + "rup,,,1,,1,\r\nrup,,,2,,1,\r\nmeta,,,,rows,,1\r\n"
                                << 6 << "the closing row counts 1 register rows, but 2 come";
    QTest::newRow("a row after the closing row")
        << closed + "rup,,,1,,1,\r\nmeta,,,,rows,,1\r\nrup,,,2,,1,\r\n"
        << 6 << "a row after the closing row of line 5";
    QTest::newRow("closing row without a count") << head + "meta,,,,rows,,x\r\n"
                                                 << 3 << "closing row: \"x\" is not a count";
    QTest::newRow("unknown format") << head + "meta,,,,format,,3\r\n"
                                    << 3 << "format \"3\" is not one this program reads (2)";
    // Blocks come in the order a backup reads them, each block's rows together, so that a file
    // is compared with the controller a block at a time.
    const QString order = ": a backup holds its blocks in key order, each block's rows together";
    QTest::newRow("blocks out of key order") << head + "rtd,,,5,,41,\r\nrrp,,,1,,1,\r\n"
                                             << 4 << "rrp register 1 after rtd register 5" + order;
    QTest::newRow("patterns out of order")
        << head + "rpd,2,,1,,1,\r\nrpd,1,,9,,1,\r\n"
        << 4 << "rpd 1 register 9 after rpd 2 register 1" + order;
    QTest::newRow("segments out of order")
        << head + "rsd,1,2,3,,1,\r\nrsd,1,2,1,,1,\r\nrsd,1,1,1,,1,\r\n"
        << 5 << "rsd 1/1 register 1 after rsd 1/2 register 1" + order;
    QTest::newRow("a block's rows apart") << head + "rup,,,1,,1,\r\nrtd,,,1,,41,\r\nrup,,,2,,1,\r\n"
                                          << 5 << "rup register 2 after rtd register 1" + order;
    // What one row may hold is bounded, whatever the file holds after it.
    const QString tooLong = "a row of more than 65536 bytes; a backup's rows are far shorter";
    QTest::newRow("a line of commas") << head + QByteArray(200000, ',') << 3 << tooLong;
    QTest::newRow("a long field") << head + "rup,,,1," + QByteArray(65537, 'x') + ",1,\r\n"
                                  << 3 << tooLong;
    QTest::newRow("a long quoted field over many lines")
        << head + "rup,,,1,\"" + QByteArray(70000, '\n') + "\",1,\r\n"
        << 3 << tooLong;
    // Any header a file holds is written again within that bound.
    QTest::newRow("a long header value")
        << head + "meta,,,,identification,, " + QByteArray(1024, 'x') + "\r\n"
        << 3 << "a header value of 1025 bytes; one holds at most 1024";
    QTest::newRow("the longest row taken")
        << head + "rup,,,1," + QByteArray(65525, 'x') + ",1,\r\nrup,,,2,,x,\r\n"
        << 4 << "raw value \"x\" is not a 16-bit number";
}

void BackupFileTest::refusesBadLines()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, reason);
    BackupFile::Error error;
    QString warning;
    QVERIFY(!BackupFile::parse(text, &error, &warning));
    QCOMPARE(error.line, line);
    QVERIFY2(error.reason.startsWith(reason), qPrintable(error.reason));
    // The same when read from a file a piece at a time.
    QBuffer device(&text);
    QVERIFY(device.open(QIODevice::ReadOnly));
    BackupFile::Error fromDevice;
    QVERIFY(!readFromDevice(&device, &fromDevice));
    QCOMPARE(fromDevice.line, error.line);
    QCOMPARE(fromDevice.reason, error.reason);
    // Read on past bad rows, the same fault comes first.
    QList<BackupFile::Error> badLines;
    QVERIFY(!BackupFile::parse(text, &error, &warning, &badLines));
    QCOMPARE(error.line, line);
    QVERIFY2(error.reason.startsWith(reason), qPrintable(error.reason));
}

void BackupFileTest::listsEveryBadLine()
{
    const QByteArray text = Heading + Firmware220 +
                            "rup,,,x,,1,\r\n"
                            "rup,,,2,,1,\r\n"
                            "rux,,,3,,1,\r\n"
                            "rup,,,4,,1,,\r\n"
                            "rup,,,5,,1,\r\n";
    BackupFile::Error error;
    QString warning;
    QList<BackupFile::Error> badLines;
    QVERIFY(!BackupFile::parse(text, &error, &warning, &badLines));
    QList<int> lines;
    for (const BackupFile::Error &bad : std::as_const(badLines))
        lines << bad.line;
    QCOMPARE(lines, QList<int>({3, 5, 6}));
    QCOMPARE(badLines[1].reason, QStringLiteral("unknown kind \"rux\""));
    QCOMPARE(error.line, 3);
    // In a closed file, a bad row still counts as one of the rows the closing row counts.
    QByteArray closed = BackupFile::format(sample());
    closed.replace("rup,,,512,", "rup,,,5x2,");
    badLines.clear();
    QVERIFY(!BackupFile::parse(closed, &error, &warning, &badLines));
    QCOMPARE(badLines.size(), 1);
    QVERIFY2(badLines[0].reason.startsWith(QStringLiteral("rup register")),
             qPrintable(badLines[0].reason));
    // A whole file lists nothing.
    badLines.clear();
    QVERIFY(BackupFile::parse(BackupFile::format(sample()), &error, &warning, &badLines));
    QVERIFY(badLines.isEmpty());
}

void BackupFileTest::warnsWhereACutCannotShow_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("warned");
    QTest::newRow("written by the program") << BackupFile::format(sample()) << false;
    QTest::newRow("older, without a closing row") << Heading + Firmware220 + "rup,,,1,,1,\r\n"
                                                  << true;
    QTest::newRow("older, with a closing row added")
        << Heading + Firmware220 + "rup,,,1,,1,\r\nmeta,,,,rows,,1\r\n"
        << false;
}

// A file from before the closing row is still read, with a warning that a cut could not show.
void BackupFileTest::warnsWhereACutCannotShow()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, warned);
    BackupFile::Error error;
    QString warning;
    QVERIFY2(BackupFile::parse(text, &error, &warning), qPrintable(error.reason));
    QCOMPARE(warning.startsWith(QLatin1String("no closing row")), warned);
    QCOMPARE(warning.isEmpty(), !warned);
}

void BackupFileTest::formulaTextsAreGuarded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("=") << "=1+2" << QByteArray("'=1+2");
    QTest::newRow("+") << "+1" << QByteArray("'+1");
    QTest::newRow("-") << "-cmd" << QByteArray("'-cmd");
    QTest::newRow("@") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
    QTest::newRow("tab") << "\tx" << QByteArray("'\tx");
    QTest::newRow("carriage return") << "\rx" << QByteArray("\"'\rx\"");
    QTest::newRow("with a comma") << "-a,b" << QByteArray("\"'-a,b\"");
    // A leading "'" is taken as the guard only before such a character, so one that a text
    // has there is guarded too, and one elsewhere is left alone.
    QTest::newRow("' before =") << "'=x" << QByteArray("''=x");
    QTest::newRow("' before a letter") << "'90s" << QByteArray("'90s");
    QTest::newRow("= later") << "a=b" << QByteArray("a=b");
}

// Every text cell of the file, the identification, a text and a name from the name list, is
// guarded, and the guarded text reads back as it was.
void BackupFileTest::formulaTextsAreGuarded()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile list(folder.filePath(QStringLiteral("UP220.TXT")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("UP 001;" + text.toUtf8() + "\n");
    list.close();
    ProgramFolder::setPath(folder.path());
    Backup backup = sample();
    backup.header.identification = text;
    QByteArray bytes = text.toLatin1();
    bytes.resize(TextField::Size, '\0');
    backup.rows = {{{RegisterKind::Rup, 0, 0, 1}, 1, {}},
                   {{RegisterKind::Rtd, 0, 0, 1}, 0, *TextField::fromBytes(bytes)}};
    const QByteArray written = BackupFile::format(backup);
    ProgramFolder::setPath({});
    QVERIFY2(written.contains("\r\nmeta,,,,identification,," + field + "\r\n"), written);
    BackupFile::Error error;
    QString warning;
    const std::optional<Backup> read = BackupFile::parse(written, &error, &warning);
    QVERIFY2(read, qPrintable(error.reason));
    QCOMPARE(read->header.identification, text);
    // A line break ends a name list's line.
    if (!text.contains(u'\r'))
        QVERIFY2(written.contains("\r\nrup,,,1," + field + ",1,1\r\n"), written);
    // A text's control characters are shown as marks, which no spreadsheet runs.
    if (textForDisplay(text) != text)
        return;
    const QByteArray row = "rtd,,,1,DI Name 1," + bytes.toHex() + ",";
    QVERIFY2(written.contains("\r\n" + row + field + "\r\n"), written);
    // Without its raw value, the text is taken from the guarded one.
    QByteArray edited = written;
    edited.replace(row, "rtd,,,1,DI Name 1,,");
    const std::optional<Backup> fromValue = BackupFile::parse(edited, &error, &warning);
    QVERIFY2(fromValue, qPrintable(error.reason));
    QCOMPARE(fromValue->rows.last().text.bytes(), QByteArrayView(bytes));
}

// A file far larger than one read from the device, its rows and quoted fields cut at every
// kind of place by the pieces, reads back row for row, a block at a time.
void BackupFileTest::readsALargeFileInPieces()
{
    Backup backup = sample();
    backup.rows.clear();
    for (int p = 1; p <= 20; ++p) {
        for (int s = 1; s <= 100; ++s) {
            for (int r = 1; r <= 29; ++r)
                backup.rows.append(
                    {{RegisterKind::Rsd, p, s, r}, quint16((p * 7919 + s * 31 + r) % 65536), {}});
        }
    }
    for (int r = 1; r <= 111; ++r) {
        QByteArray bytes = QByteArray::number(r) + ",\"quoted\" text";
        bytes.resize(TextField::Size, '\0');
        backup.rows.append({{RegisterKind::Rtd, 0, 0, r}, 0, *TextField::fromBytes(bytes)});
    }
    QByteArray text = BackupFile::format(backup);
    QVERIFY(text.size() > 1024 * 1024);
    QBuffer device(&text);
    QVERIFY(device.open(QIODevice::ReadOnly));
    BackupFile::Error error;
    const std::optional<QList<BackupRow>> rows = readFromDevice(&device, &error);
    QVERIFY2(rows, qPrintable(BackupFile::errorText(QStringLiteral("file"), error)));
    QCOMPARE(rows->size(), backup.rows.size());
    QVERIFY(*rows == backup.rows);
}

void BackupFileTest::valuesAreWrittenAsTheirConversionShowsThem_data()
{
    QTest::addColumn<double>("firmware");
    QTest::newRow("1.60") << 1.6;
    QTest::newRow("2.20") << 2.2;
}

// Every word's value cell, for every conversion the firmware's registers have and every raw
// word, is the text engineeringText() gives: the same decimals, the same rounding, and never a
// signed zero.
void BackupFileTest::valuesAreWrittenAsTheirConversionShowsThem()
{
    QFETCH(double, firmware);
    const FirmwareLimits limits = FirmwareLimits::of(firmware);
    Backup backup = sample();
    backup.header.firmware = firmware;
    backup.rows.clear();
    QList<RegisterConversion> seen;
    for (const RegisterKind kind : AllRegisterKinds) {
        if (kind == RegisterKind::Rtd)
            continue;
        for (int r = 1; r <= blockRegisterCount(kind, limits); ++r) {
            const RegisterConversion conversion = registerConversion(kind, r, firmware);
            if (seen.contains(conversion))
                continue;
            seen << conversion;
            for (int raw = 0; raw <= 65535; ++raw)
                backup.rows.append({{kind, 1, 1, r}, quint16(raw), {}});
        }
    }
    QVERIFY(seen.size() > 5);
    const QList<QByteArray> lines = BackupFile::format(backup).split('\n');
    // The heading, 13 header rows, then the registers.
    qsizetype i = 14;
    for (const BackupRow &row : std::as_const(backup.rows)) {
        const QByteArray value = lines[i++].chopped(1).split(',').last();
        const QString expected =
            engineeringText(row.key.kind, row.key.registerNumber, firmware, row.raw);
        if (value != expected.toLatin1())
            QFAIL(qPrintable(QStringLiteral("%1 register %2 raw %3: %4, not %5")
                                 .arg(kindName(row.key.kind))
                                 .arg(row.key.registerNumber)
                                 .arg(row.raw)
                                 .arg(QString::fromLatin1(value), expected)));
    }
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(BackupFileTest)
#include "BackupFileTest.moc"
