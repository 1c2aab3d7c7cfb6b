#pragma once

#include <QLatin1String>
#include <QString>

#include <optional>

// Where and how the log publishes: the broker from an mqtt:// (or mqtts:// for TLS) address,
// the topic the messages go under, the login and the TLS trust.
struct MqttSettings
{
    QString host;
    int port = 1883;
    bool tls = false;
    QString topic;
    QString user;
    QString password;
    QString caFile;
    // Messages kept until the broker acknowledges them; beyond it the oldest waiting are
    // dropped.
    int queueLimit = 10000;
};

// The environment variable the broker's password may come from. It is the logger's alone:
// the programs it starts do not get it.
inline constexpr QLatin1String MqttPasswordVariable("VQ742_MQTT_PASSWORD");

// mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883); nothing, with the reason, for
// anything else.
std::optional<MqttSettings> parseMqttAddress(const QString &address, QString *error);

// The password on the first line of `path`; nothing, with the reason, when it cannot be read.
// A file other users may read gives `warning`, as the password is then no secret.
std::optional<QString> readMqttPasswordFile(const QString &path, QString *error, QString *warning);

// False, with the reason, when `caFile` cannot be read.
bool mqttCaFileReadable(const QString &caFile, QString *error);
