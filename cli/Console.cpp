#include "cli/Console.h"

#include <cstdio>

// The one place that asks the system whether a stream is a terminal.
#ifdef Q_OS_WIN
#include <io.h>
#define VQ742_ISATTY _isatty
#define VQ742_FILENO _fileno
#else
#include <unistd.h>
#define VQ742_ISATTY isatty
#define VQ742_FILENO fileno
#endif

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
    QString line = message;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    err(QStringLiteral("vq742-cli: ") + line + QLatin1Char('\n'));
    return exitCode;
}

bool errIsTerminal()
{
    return VQ742_ISATTY(VQ742_FILENO(stderr)) != 0;
}
} // namespace Console
