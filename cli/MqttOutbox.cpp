/*
 * Queues messages and passes them to the mosquitto library, keeping them until the broker
 * acknowledges them or they are dropped. The first m_handed entries of m_queue are with the
 * library; the rest wait for a connection and a free place. publish, a new connection and an
 * acknowledgement lead to handOver, which moves that border on. The library's callbacks come on
 * its network thread and are posted to the object's own thread, so the queue needs no lock, but
 * that thread must run an event loop. start comes first, and finish ends the connection.
 */
#include "cli/MqttOutbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <mosquitto.h>

#include <mutex>

namespace {
// As many as the library sends at once by default; the rest wait here, where they are counted.
constexpr int HandedWindow = 20;
constexpr int KeepAliveSeconds = 30;
constexpr int QoS = 1;

QString mosquittoError(int rc)
{
    return QString::fromUtf8(mosquitto_strerror(rc));
}

// Whether the library kept a message it was given: only a message it refused before queueing
// it is not its own. A lost connection leaves a QoS 1 message queued for the reconnect.
bool libraryKept(int rc)
{
    return rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST ||
           rc == MOSQ_ERR_ERRNO;
}
} // namespace

MqttOutbox::MqttOutbox(const MqttSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    // The library's global setup is wanted once per process, even with several outboxes.
    static std::once_flag initialised;
    std::call_once(initialised, [] { mosquitto_lib_init(); });
    const QByteArray clientId =
        QStringLiteral("vq742-cli-%1-%2")
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
            .toUtf8();
    // A broker ends the older session when another client comes with the same id, hence the
    // process number and the random part. `this` comes back as `self` in the callbacks.
    m_client = mosquitto_new(clientId.constData(), true, this);
    if (m_client) {
        mosquitto_connect_callback_set(m_client, &MqttOutbox::onConnectCallback);
        mosquitto_disconnect_callback_set(m_client, &MqttOutbox::onDisconnectCallback);
        mosquitto_publish_callback_set(m_client, &MqttOutbox::onPublishCallback);
    }
}

MqttOutbox::~MqttOutbox()
{
    if (!m_client)
        return;
    // finish() clears m_started once it has stopped the thread, so that is not done twice. The
    // client may be destroyed only after the thread has ended.
    if (m_started) {
        mosquitto_disconnect(m_client);
        mosquitto_loop_stop(m_client, false);
    }
    mosquitto_destroy(m_client);
}

bool MqttOutbox::start(QString *error)
{
    if (!m_client) {
        *error = QStringLiteral("MQTT: no client: %1").arg(mosquittoError(MOSQ_ERR_NOMEM));
        return false;
    }
    int rc = MOSQ_ERR_SUCCESS;
    if (!m_settings.user.isEmpty()) {
        const QByteArray user = m_settings.user.toUtf8();
        const QByteArray password = m_settings.password.toUtf8();
        rc = mosquitto_username_pw_set(m_client, user.constData(),
                                       m_settings.password.isEmpty() ? nullptr
                                                                     : password.constData());
    }
    // A given CA file goes before the system's certificates, and switches TLS on even when
    // m_settings.tls is not set.
    if (rc == MOSQ_ERR_SUCCESS && !m_settings.caFile.isEmpty()) {
        const QByteArray caFile = m_settings.caFile.toLocal8Bit();
        rc = mosquitto_tls_set(m_client, caFile.constData(), nullptr, nullptr, nullptr, nullptr);
    } else if (rc == MOSQ_ERR_SUCCESS && m_settings.tls) {
        rc = mosquitto_int_option(m_client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    }
    const QByteArray stateTopic = (m_settings.topic + QLatin1String("/state")).toUtf8();
    if (m_settings.topic.isEmpty() ||
        mosquitto_pub_topic_check(stateTopic.constData()) != MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("MQTT topic %1: not a topic to publish to (no + or #)")
                     .arg(m_settings.topic);
        return false;
    }
    // The broker publishes this will when the connection ends without a disconnect. It travels
    // with the connect request, so it has to be set before connecting. The 7 is the length of
    // "offline".
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_will_set(m_client, stateTopic.constData(), 7, "offline", QoS, true);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_reconnect_delay_set(m_client, 1, 5, false);
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("MQTT: %1").arg(mosquittoError(rc));
        return false;
    }
    // The network thread first: started after a connect that failed, it would not try again.
    rc = mosquitto_loop_start(m_client);
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("MQTT: %1").arg(mosquittoError(rc));
        return false;
    }
    // Set before the connect, so that the destructor stops the thread even when the connect fails
    // below.
    m_started = true;
    const QByteArray host = m_settings.host.toUtf8();
    rc = mosquitto_connect_async(m_client, host.constData(), m_settings.port, KeepAliveSeconds);
    // A broker that is not there yet is tried again by the network thread.
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_ERRNO && rc != MOSQ_ERR_CONN_REFUSED) {
        *error = QStringLiteral("MQTT %1:%2: %3")
                     .arg(m_settings.host)
                     .arg(m_settings.port)
                     .arg(mosquittoError(rc));
        return false;
    }
    return true;
}

void MqttOutbox::publish(const QString &subtopic, const QByteArray &payload)
{
    // A full outbox gives up its oldest message the library does not hold yet.
    if (m_queue.size() >= std::size_t(std::max(m_settings.queueLimit, HandedWindow))) {
        // The handed messages are the first m_handed.
        const auto waiting = m_queue.begin() + m_handed;
        // With a limit of 100 and 20 messages handed over, the next one removes the entry at index
        // 20, and the size is 100 again afterwards. When all are with the library, none is
        // dropped.
        if (waiting != m_queue.end()) {
            m_queue.erase(waiting);
            ++m_dropped;
            emit overflowed(m_dropped);
        }
    }
    m_queue.push_back({(m_settings.topic + u'/' + subtopic).toUtf8(), payload});
    handOver();
}

bool MqttOutbox::finish(int timeoutMs)
{
    if (!m_started)
        return m_queue.empty();
    const QByteArray stateTopic = (m_settings.topic + QLatin1String("/state")).toUtf8();
    // A clean disconnect makes the broker discard the will, so "offline" is published by hand.
    const int rc =
        mosquitto_publish(m_client, &m_stateMid, stateTopic.constData(), 7, "offline", QoS, true);
    // If the library refused the message, no acknowledgement will come and there is nothing to
    // wait for.
    m_stateAcknowledged = !libraryKept(rc);
    QDeadlineTimer deadline(timeoutMs);
    // Acknowledgements arrive as posted calls, so an event loop has to run for the queue to empty;
    // rounds of 20 ms let the condition be looked at again.
    while ((!m_queue.empty() || !m_stateAcknowledged) && !deadline.hasExpired()) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    mosquitto_disconnect(m_client);
    mosquitto_loop_stop(m_client, false);
    m_started = false;
    return m_queue.empty();
}

void MqttOutbox::onConnectCallback(mosquitto *, void *self, int rc)
{
    auto *outbox = static_cast<MqttOutbox *>(self);
    QMetaObject::invokeMethod(
        outbox, [outbox, rc] { outbox->connected(rc); }, Qt::QueuedConnection);
}

void MqttOutbox::onDisconnectCallback(mosquitto *, void *self, int rc)
{
    auto *outbox = static_cast<MqttOutbox *>(self);
    QMetaObject::invokeMethod(
        outbox, [outbox, rc] { outbox->disconnected(rc); }, Qt::QueuedConnection);
}

void MqttOutbox::onPublishCallback(mosquitto *, void *self, int mid)
{
    auto *outbox = static_cast<MqttOutbox *>(self);
    // Posting also settles the order: handOver() has stored the message's number before
    // acknowledged() can run and look for it, however fast the broker answers.
    QMetaObject::invokeMethod(
        outbox, [outbox, mid] { outbox->acknowledged(mid); }, Qt::QueuedConnection);
}

void MqttOutbox::connected(int rc)
{
    if (rc != 0) {
        // Refused again and again (a wrong login): said once.
        const QString reason = QString::fromUtf8(mosquitto_connack_string(rc));
        if (reason != m_refusal)
            emit connectionChanged(false, reason);
        m_refusal = reason;
        return;
    }
    m_refusal.clear();
    m_connected = true;
    const QByteArray stateTopic = (m_settings.topic + QLatin1String("/state")).toUtf8();
    // Retained, so that it replaces an "offline" left by the will or an earlier run.
    mosquitto_publish(m_client, nullptr, stateTopic.constData(), 6, "online", QoS, true);
    emit connectionChanged(true, QString());
    handOver();
}

void MqttOutbox::disconnected(int rc)
{
    // The end of a connection the broker refused was already told by connected() and is not told
    // again.
    if (!m_connected)
        return;
    m_connected = false;
    emit connectionChanged(false, mosquittoError(rc));
}

void MqttOutbox::acknowledged(int mid)
{
    if (mid == m_stateMid)
        m_stateAcknowledged = true;
    // Only handed messages carry a number from the library, so the search stops at the border. The
    // erase invalidates the iterator, hence the break.
    for (auto it = m_queue.begin(); it != m_queue.begin() + m_handed; ++it) {
        if (it->mid == mid) {
            m_queue.erase(it);
            --m_handed;
            break;
        }
    }
    handOver();
}

void MqttOutbox::handOver()
{
    if (!m_connected)
        return;
    auto it = m_queue.begin() + m_handed;
    while (it != m_queue.end() && m_handed < HandedWindow) {
        // Retained, so that a subscriber who comes later gets the topic's latest message at once.
        const int rc =
            mosquitto_publish(m_client, &it->mid, it->topic.constData(), int(it->payload.size()),
                              it->payload.constData(), QoS, true);
        if (libraryKept(rc)) {
            ++m_handed;
            ++it;
        } else {
            // Refused as it is (out of memory, say): trying again would not help.
            it = m_queue.erase(it);
            ++m_dropped;
            emit overflowed(m_dropped);
        }
    }
}
