#include "cli/Console.h"

#include <QtGlobal>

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
} // namespace

namespace Console {
void out(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void err(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void outBytes(QByteArrayView bytes)
{
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

int fail(int exitCode, const QString &message)
{
    say(Priority::Error, message);
    return exitCode;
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
