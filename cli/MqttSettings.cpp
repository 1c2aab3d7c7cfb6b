/*
 * Splits a broker address into host, port and TLS choice; every other setting keeps its default.
 */
#include "cli/MqttSettings.h"

#include <QUrl>

std::optional<MqttSettings> parseMqttAddress(const QString &address, QString *error)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts")) ||
        url.host().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/")) ||
        url.hasQuery() || !url.userInfo().isEmpty()) {
        *error = QStringLiteral("%1: not a broker address like mqtt://HOST:1883").arg(address);
        return std::nullopt;
    }
    MqttSettings settings;
    settings.tls = scheme == QLatin1String("mqtts");
    settings.host = url.host();
    settings.port = url.port(settings.tls ? 8883 : 1883);
    return settings;
}
