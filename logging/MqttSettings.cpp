/*
 * Turns a broker address, a password file and a CA file into checked input for the MQTT
 * connection. Each function writes its reason through the error pointer without testing it, so
 * callers must pass a valid one.
 */
#include "logging/MqttSettings.h"

#include <QFile>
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

// An empty first line yields an empty password, not a failure. The warning is written only when
// needed and does not stop the read, so the caller should pass it in empty.
std::optional<QString> readMqttPasswordFile(const QString &path, QString *error, QString *warning)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("--mqtt-password-file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
#if defined(Q_OS_UNIX)
    if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        *warning = QStringLiteral("--mqtt-password-file %1: readable by other users; "
                                  "chmod 600 it")
                       .arg(path);
#else
    Q_UNUSED(warning)
#endif
    return QString::fromUtf8(file.readLine()).trimmed();
}

bool mqttCaFileReadable(const QString &caFile, QString *error)
{
    QFile file(caFile);
    if (file.open(QIODevice::ReadOnly))
        return true;
    *error = QStringLiteral("--mqtt-cafile %1: %2").arg(caFile, file.errorString());
    return false;
}
