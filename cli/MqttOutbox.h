#pragma once

#include "cli/MqttSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>

struct mosquitto;

// Publishes the log's messages to an MQTT broker through libmosquitto, retained and with QoS 1,
// and the program's own state under <topic>/state: "online" once connected, "offline" when it
// ends, and the same "offline" as the broker's last will. The library's network thread
// reconnects on its own; what it reports is handled on this object's thread.
//
// Messages wait here, oldest first, while the broker is away, up to the settings' limit (the
// oldest waiting go first when it is full). Only while connected are they handed to the
// library, a window at a time; a handed message belongs to the library, which sends it again
// after a reconnect until the broker acknowledges it, and leaves the outbox only then. So a
// message the broker acknowledged is never sent twice, and memory stays bounded however long
// the broker is away.
class MqttOutbox : public QObject
{
    Q_OBJECT
public:
    explicit MqttOutbox(const MqttSettings &settings, QObject *parent = nullptr);
    ~MqttOutbox() override;
    MqttOutbox(const MqttOutbox &) = delete;
    MqttOutbox &operator=(const MqttOutbox &) = delete;

    // Sets the login, TLS and last will, and starts connecting; false, with the reason, when
    // the settings are refused. A broker that cannot be reached yet is no error.
    bool start(QString *error);
    // Queues one message for <topic>/<subtopic>.
    void publish(const QString &subtopic, const QByteArray &payload);
    // Publishes "offline", waits up to timeoutMs for every waiting message to be acknowledged,
    // then disconnects. True when nothing was left unsent.
    bool finish(int timeoutMs);

    bool isConnected() const { return m_connected; }
    qsizetype waiting() const { return qsizetype(m_queue.size()); }
    qint64 dropped() const { return m_dropped; }

signals:
    void connectionChanged(bool connected, const QString &reason);
    // Messages were dropped: the outbox was full, or the library refused one.
    void overflowed(qint64 droppedSoFar);

private:
    struct Message
    {
        QByteArray topic;
        QByteArray payload;
        int mid = 0;
    };

    static void onConnectCallback(mosquitto *, void *self, int rc);
    static void onDisconnectCallback(mosquitto *, void *self, int rc);
    static void onPublishCallback(mosquitto *, void *self, int mid);

    void connected(int rc);
    void disconnected(int rc);
    void acknowledged(int mid);
    void handOver();

    MqttSettings m_settings;
    mosquitto *m_client = nullptr;
    bool m_started = false;
    bool m_connected = false;
    // Why the broker refused the latest connection, if it did.
    QString m_refusal;
    // Oldest first; the first m_handed belong to the library.
    std::deque<Message> m_queue;
    int m_handed = 0;
    int m_stateMid = -1;
    bool m_stateAcknowledged = false;
    qint64 m_dropped = 0;
};
