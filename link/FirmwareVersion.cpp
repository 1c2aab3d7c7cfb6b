/*
 * Looks at neighbouring token pairs, so "F/W V2.09" yields "2.09"; a one-character token after
 * "F/W" yields present but empty text.
 */
#include "link/FirmwareVersion.h"

#include <QStringList>

std::optional<QString> firmwareVersionText(const QString &whoPayload)
{
    const QStringList tokens = whoPayload.split(QLatin1Char(' '));
    std::optional<QString> version;
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] == QLatin1String("F/W") && !tokens[i + 1].isEmpty())
            version = tokens[i + 1].mid(1);
    }
    return version;
}
