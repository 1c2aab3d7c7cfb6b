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
// The message as an error line of standard error (see say()); returns `exitCode` for the
// caller to return.
int fail(int exitCode, const QString &message);
// The command's exit status once standard output has taken all it was given: output lost (a
// full disk under a redirection) is said, and a command that would have ended well fails.
int finish(int exitCode);

// How much a line of standard error weighs, as syslog's priorities.
enum class Priority { Error = 3, Warning = 4, Info = 6 };
// One line of standard error: "vq742-cli: <line>", or in the journal's form "<N><line>", with
// neither the program's name nor a time, which the journal records of each line itself.
void say(Priority priority, const QString &line);
// Lines in the journal's form from now on (fail() too), or not.
void setJournalForm(bool on);
bool journalForm();
// Whether standard error is the journal's stream: JOURNAL_STREAM, as systemd sets it for a
// service's output, names its device and inode. A program started from the service with its
// standard error elsewhere inherits the variable, and so its stream is compared.
bool errIsJournal();
// Whether standard error is a terminal, where a progress bar may be drawn.
bool errIsTerminal();
} // namespace Console
