// The backup-file reader, against the rules a restore relies on: a file it takes has each
// register once, in key order, within the firmware's limits; written again and read back it
// gives the same rows and header; and a refusal names a line the file has (or 0, the file as a
// whole).
#include "FuzzInput.h"

#include "backup/BackupFile.h"
#include "link/ProgramFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Register names come from name lists beside the program; there are none here.
    static const bool noNameLists = (ProgramFolder::setPath(QStringLiteral("/nonexistent")), true);
    Q_UNUSED(noNameLists);
    FuzzInput in(data, size, 0);
    const QByteArrayView text = in.rest();
    BackupFile::Error error;
    QString warning;
    const std::optional<Backup> backup = BackupFile::parse(text, &error, &warning);
    if (!backup) {
        FUZZ_CHECK(error.line >= 0 && error.line <= text.count('\n') + 1);
        FUZZ_CHECK(!error.reason.isEmpty());
        return 0;
    }
    const FirmwareLimits limits = backup->header.limits();
    for (qsizetype i = 0; i < backup->rows.size(); ++i) {
        const RegisterKey &key = backup->rows[i].key;
        if (i > 0)
            FUZZ_CHECK(backup->rows[i - 1].key < key);
        FUZZ_CHECK(key.registerNumber >= 1 &&
                   key.registerNumber <= blockRegisterCount(key.kind, limits));
        const bool patterned = key.kind == RegisterKind::Rpd || key.kind == RegisterKind::Rsd;
        FUZZ_CHECK(patterned ? key.pattern >= 1 && key.pattern <= limits.patterns
                             : key.pattern == 0);
        FUZZ_CHECK(key.kind == RegisterKind::Rsd
                       ? key.segment >= 1 && key.segment <= limits.segments
                       : key.segment == 0);
    }
    const QByteArray written = BackupFile::format(*backup);
    BackupFile::Error again;
    const std::optional<Backup> reread = BackupFile::parse(written, &again, &warning);
    FUZZ_CHECK(reread.has_value());
    // What the program writes ends with its closing row.
    FUZZ_CHECK(warning.isEmpty());
    FUZZ_CHECK(reread->rows == backup->rows);
    FUZZ_CHECK(reread->header.firmware == backup->header.firmware);
    FUZZ_CHECK(reread->header.station == backup->header.station);
    FUZZ_CHECK(BackupFile::format(*reread) == written);
    return 0;
}
