#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

struct mosquitto;

// A subscriber for tests: keeps every message it receives, in order, with its topic and
// whether it came as a retained one (the broker's stored copy, sent when subscribing) or live.
// QoS 1, a clean session each time: a test that restarts the broker takes a new recorder.
class MqttRecorder
{
public:
    struct Message
    {
        QString topic;
        QByteArray payload;
        bool retained = false;
    };

    MqttRecorder(int port, const QString &topicFilter);
    ~MqttRecorder();
    MqttRecorder(const MqttRecorder &) = delete;
    MqttRecorder &operator=(const MqttRecorder &) = delete;

    // Connects, subscribes and waits for the broker to confirm.
    bool start(int timeoutMs = 5000);
    QList<Message> messages() const;
    // The payloads that arrived live on `topic`, in order.
    QList<QByteArray> payloads(const QString &topic) const;

private:
    static void onConnect(mosquitto *, void *self, int rc);
    static void onSubscribe(mosquitto *, void *self, int, int, const int *);
    static void onMessage(mosquitto *, void *self, const struct mosquitto_message *message);

    int m_port;
    QByteArray m_filter;
    mosquitto *m_client = nullptr;
    mutable QMutex m_mutex;
    QList<Message> m_messages;
    bool m_subscribed = false;
};
