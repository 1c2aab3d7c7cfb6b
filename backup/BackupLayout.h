#pragma once

#include "station/RegisterBlock.h"

#include <QByteArray>
#include <QString>

// The rows a backup file is made of, shared by its writer and its reader (BackupFile.h shows
// the layout).
namespace BackupLayout {
inline constexpr char HeadingRow[] = "kind,pattern,segment,register,name,raw,value";
inline constexpr int FieldCount = 7;
inline constexpr char Meta[] = "meta";
// The format that ends with a closing row; a file without a format row is of the one before.
inline constexpr char ClosedFormat[] = "2";
// The closing row's name: "meta,,,,rows,,N", N the register rows above it.
inline constexpr char ClosingName[] = "rows";

// A header row's value is at most this long (an identification text is some 40 bytes), so that
// any header a file may hold is written again within a row's bound (CsvReader::MaxRecordBytes).
inline constexpr qsizetype MaxMetaValueBytes = 1024;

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
inline constexpr MetaName MetaNames[] = {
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

// The count a header row of counts holds for that firmware; 0 for the other rows.
inline int limitOf(MetaKey key, const FirmwareLimits &limits)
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
inline bool isTextMeta(MetaKey key)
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
} // namespace BackupLayout
