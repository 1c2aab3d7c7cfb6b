#pragma once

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
    // Messages kept while the broker is away; beyond it the oldest waiting are dropped.
    int queueLimit = 10000;
};

// mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883); nothing, with the reason, for
// anything else.
std::optional<MqttSettings> parseMqttAddress(const QString &address, QString *error);
