#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Where every capture is written: "DispScr.BMP" in the program's folder, or in the user's data
// folder when the program's folder is not a place to write (ProgramFolder::writableFolder).
QString captureFilePath();

// Replaces the file at `path` by the 24-bit bitmap of `pixels`: writes a new file beside it,
// checks every write, flushes it to disk and renames it over the old one, so that the old
// picture stays until the new one is whole. On the first step that fails it stops, leaves no
// new file and returns the message "[number] file: text" with the system's reason.
std::optional<QString> writeCaptureFile(const QString &path, QByteArrayView pixels);

// The bytes of the file at `path`, read back to be shown: at most one byte more than a capture
// file holds, so that whatever stands in its place costs no more memory than a capture; empty
// when it cannot be read.
QByteArray readCaptureFile(const QString &path);
