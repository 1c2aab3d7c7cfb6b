#pragma once

#include "logging/MqttSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct mosquitto;

// Publishes the log's messages to an MQTT broker through libmosquitto, retained and with QoS 1,
// and the program's own state under <topic>/state: "online" once connected, "offline" when it
// ends, and the same "offline" as the broker's last will. A network thread of this object's
// own runs the library's loop, which reconnects on its own, and starts it again where the
// library gives up (a TLS handshake refused); what the library reports is handled on this
// object's thread.
//
// Messages wait here, oldest first, up to the settings' limit, which counts every message not
// yet acknowledged. Only while connected are they handed to the library, at most
// inflightWindow() at a time; a handed message belongs to the library, which sends it again
// after a reconnect until the broker acknowledges it, and leaves the outbox only then. A full
// outbox drops its oldest message the library does not hold (with a limit of one, the new
// one): the library's cannot be taken back. So a message the broker acknowledged is never sent
// twice, and memory stays bounded however long the broker is away or keeps its acknowledgements.
class MqttOutbox : public QObject
{
    Q_OBJECT
public:
    // The most messages handed to the library at once, as many as it sends by default. The
    // library is told the outbox's window, and one more for the state message, so that it
    // never holds one unsent whatever its own default.
    static constexpr int InflightLimit = 20;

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
    // Messages not yet acknowledged, those the library holds included.
    qsizetype waiting() const { return qsizetype(m_queue.size()); }
    // Of those, the ones the library holds.
    int inFlight() const { return m_handed; }
    qint64 dropped() const { return m_dropped; }

    // InflightLimit, but one less than the outbox's limit, so that a full outbox still has
    // a place for the newest message.
    static int inflightWindow(int queueLimit);

signals:
    // Connected, or not and why; said once for each change of either, however often the
    // library tries again.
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
    static void onLogCallback(mosquitto *, void *self, int level, const char *text);

    void runNetwork();
    void stopNetwork();
    void connected(int rc);
    void disconnected(int rc, const QString &reason);
    void libraryError(const QString &line);
    void away(const QString &reason);
    void acknowledged(int mid);
    void handOver();
    void drop();

    MqttSettings m_settings;
    mosquitto *m_client = nullptr;
    std::thread m_network;
    std::mutex m_stopLock;
    std::condition_variable m_stopWake;
    bool m_stopping = false;
    bool m_connected = false;
    // The reason last said for being away; empty once connected.
    QString m_said;
    // The broker refused the latest login: the disconnect that follows says nothing new.
    bool m_refused = false;
    // What the library said of a TLS failure before OpenSSL's own error.
    QString m_tlsDetail;
    // Oldest first; the first m_handed belong to the library.
    std::deque<Message> m_queue;
    int m_handed = 0;
    int m_stateMid = -1;
    bool m_stateAcknowledged = false;
    qint64 m_dropped = 0;
};
