/*
 * Subscribes to one topic filter and collects the messages on a thread run by libmosquitto.
 * start() launches that thread; onConnect() then sends the subscription, and onSubscribe() sets
 * the flag that start() polls. The mutex guards the message list and this flag, which both threads
 * use.
 */
#include "MqttRecorder.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>
#include <QUuid>

#include <mosquitto.h>

MqttRecorder::MqttRecorder(int port, const QString &topicFilter)
    : m_port(port), m_filter(topicFilter.toUtf8())
{
    mosquitto_lib_init();
    // A broker drops the older of two clients with the same id, so each recorder gets a random
    // one.
    const QByteArray id = "recorder-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(12);
    // The last argument comes back to the callbacks as self, which is how the static functions
    // reach the object.
    m_client = mosquitto_new(id.constData(), true, this);
    mosquitto_connect_callback_set(m_client, &MqttRecorder::onConnect);
    mosquitto_subscribe_callback_set(m_client, &MqttRecorder::onSubscribe);
    mosquitto_message_callback_set(m_client, &MqttRecorder::onMessage);
    mosquitto_reconnect_delay_set(m_client, 1, 1, false);
}

MqttRecorder::~MqttRecorder()
{
    // The order matters: without force, mosquitto_loop_stop() waits for the thread, which ends
    // only after a disconnect, and the client must not be destroyed while the thread uses it.
    mosquitto_disconnect(m_client);
    mosquitto_loop_stop(m_client, false);
    mosquitto_destroy(m_client);
}

bool MqttRecorder::start(int timeoutMs)
{
    if (mosquitto_connect_async(m_client, "127.0.0.1", m_port, 10) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(m_client) != MOSQ_ERR_SUCCESS)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        {
            // Held just for the check, so that onSubscribe() can take the mutex during the sleep.
            QMutexLocker lock(&m_mutex);
            if (m_subscribed)
                return true;
        }
        QThread::msleep(10);
    }
    return false;
}

QList<MqttRecorder::Message> MqttRecorder::messages() const
{
    // The caller gets a copy made under the lock and can go through it while more messages arrive.
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QList<QByteArray> MqttRecorder::payloads(const QString &topic) const
{
    QList<QByteArray> found;
    for (const Message &message : messages()) {
        if (message.topic == topic && !message.retained)
            found.append(message.payload);
    }
    return found;
}

void MqttRecorder::onConnect(mosquitto *client, void *self, int rc)
{
    // This runs again after a reconnect, when a clean session no longer has the subscription.
    if (rc == 0)
        mosquitto_subscribe(client, nullptr,
                            static_cast<MqttRecorder *>(self)->m_filter.constData(), 1);
}

void MqttRecorder::onSubscribe(mosquitto *, void *self, int, int, const int *)
{
    auto *recorder = static_cast<MqttRecorder *>(self);
    QMutexLocker lock(&recorder->m_mutex);
    recorder->m_subscribed = true;
}

void MqttRecorder::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *recorder = static_cast<MqttRecorder *>(self);
    QMutexLocker lock(&recorder->m_mutex);
    // The library frees the message after the callback, so topic and payload are copied.
    recorder->m_messages.append(
        {QString::fromUtf8(message->topic),
         QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
         message->retain});
}
