#include "cli/Console.h"

#include "cli/ExitCode.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdio>

// The one place that asks the system what a stream is: a terminal, the journal.
#ifdef Q_OS_WIN
#include <io.h>
#define VQ742_ISATTY _isatty
#define VQ742_FILENO _fileno
#else
#include <sys/stat.h>
#include <unistd.h>
#define VQ742_ISATTY isatty
#define VQ742_FILENO fileno
#endif

namespace {
bool g_journalForm = false;
// Standard output as out() and outBytes() left it: the reason (errno) their bytes were refused,
// and whether bytes of theirs still wait in the stream's buffer.
int g_outError = 0;
bool g_outWaiting = false;

void noteOutError(int why)
{
    if (g_outError == 0)
        g_outError = why != 0 ? why : EIO;
}
} // namespace

namespace Console {
void out(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        noteOutError(errno);
    g_outWaiting = true;
}

void err(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void outBytes(QByteArrayView bytes)
{
    errno = 0;
    if (std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        noteOutError(errno);
    g_outWaiting = false;
}

int fail(int exitCode, const QString &message)
{
    say(Priority::Error, message);
    return exitCode;
}

int finish(int exitCode)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int why = errno;
    if (!flushed && g_outWaiting)
        noteOutError(why);
    // A command that wrote standard output itself (a backup, a log to "-") has said what it lost
    // and failed; the stream's state speaks for it only when it claims success.
    const bool lost =
        g_outError != 0 || (exitCode == ExitCode::Done && (!flushed || std::ferror(stdout)));
    if (!lost)
        return exitCode;
    const int reason = g_outError != 0 ? g_outError : why;
    say(Priority::Error,
        QStringLiteral("standard output: %1")
            .arg(reason != 0 ? qt_error_string(reason)
                             : QStringLiteral("not all of the output was written")));
    return exitCode == ExitCode::Done ? ExitCode::BadInput : exitCode;
}

void say(Priority priority, const QString &line)
{
    QString text = line;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (g_journalForm)
        err(QStringLiteral("<%1>%2\n").arg(int(priority)).arg(text));
    else
        err(QStringLiteral("vq742-cli: %1\n").arg(text));
}

void setJournalForm(bool on)
{
    g_journalForm = on;
}

bool journalForm()
{
    return g_journalForm;
}

bool errIsJournal()
{
#ifdef Q_OS_WIN
    return false;
#else
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    if (colon <= 0)
        return false;
    bool deviceRead = false;
    bool inodeRead = false;
    const qulonglong device = stream.first(colon).toULongLong(&deviceRead);
    const qulonglong inode = stream.sliced(colon + 1).toULongLong(&inodeRead);
    struct stat info = {};
    return deviceRead && inodeRead && ::fstat(VQ742_FILENO(stderr), &info) == 0 &&
           qulonglong(info.st_dev) == device && qulonglong(info.st_ino) == inode;
#endif
}

bool errIsTerminal()
{
    return VQ742_ISATTY(VQ742_FILENO(stderr)) != 0;
}
} // namespace Console
