#pragma once

#include <QByteArrayView>
#include <QString>

// Where vq742-cli speaks: results on standard output, messages and progress on standard error.
namespace Console {
void out(const QString &text);
void err(const QString &text);
// Bytes as they are on standard output ("-" as a file name): a bitmap, a backup, a picture.
void outBytes(QByteArrayView bytes);
// "-" as a file name: standard input or standard output, as the command reads or writes.
inline bool isStandardStream(const QString &path)
{
    return path == QLatin1String("-");
}
// "vq742-cli: <message>" on one line of standard error; returns `exitCode` for the caller to
// return.
int fail(int exitCode, const QString &message);
// Whether standard error is a terminal, where a progress bar may be drawn.
bool errIsTerminal();
} // namespace Console
