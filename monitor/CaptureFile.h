#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Where every capture is written: "DispScr.BMP" in the program's folder, or in the user's data
// folder when the program's folder is not a place to write (ProgramFolder::writableFolder).
QString captureFilePath();

// Replaces the file at `path` by the 24-bit bitmap of `pixels`: deletes it if it exists,
// creates it, writes the header and the pixels, closes it. On the first step that fails it
// stops, closes the file and returns the message "[number] text".
std::optional<QString> writeCaptureFile(const QString &path, QByteArrayView pixels);
