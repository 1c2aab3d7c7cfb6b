#include "logging/MqttOutbox.h"

#include "logging/MqttOutboxLibrary.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {
using namespace std::chrono_literals;

constexpr int KeepAliveSeconds = 30;
constexpr int QoS = 1;
// Where the library's loop gives up (a TLS handshake refused, a broker breaking the protocol),
// it is started again after the library's own longest delay: a log runs for weeks, and the
// broker may be mended meanwhile.
constexpr auto RestartLoopAfter = 5s;

// Loaded by the first outbox; an outbox without it has no client and calls nothing here.
const MqttOutboxLibrary &libmosquitto()
{
    return *MqttOutboxLibrary::get();
}

QString mosquittoError(int rc)
{
    return QString::fromUtf8(libmosquitto().strerror(rc));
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
    // Without the library start() says why.
    if (!MqttOutboxLibrary::get())
        return;
    static std::once_flag initialised;
    std::call_once(initialised, [] { libmosquitto().libInit(); });
    const QByteArray clientId =
        QStringLiteral("vq742-cli-%1-%2")
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
            .toUtf8();
    m_client = libmosquitto().newClient(clientId.constData(), true, this);
    if (m_client) {
        libmosquitto().connectCallbackSet(m_client, &MqttOutbox::onConnectCallback);
        libmosquitto().disconnectCallbackSet(m_client, &MqttOutbox::onDisconnectCallback);
        libmosquitto().publishCallbackSet(m_client, &MqttOutbox::onPublishCallback);
        libmosquitto().logCallbackSet(m_client, &MqttOutbox::onLogCallback);
    }
}

MqttOutbox::~MqttOutbox()
{
    if (!m_client)
        return;
    if (m_network.joinable())
        stopNetwork();
    libmosquitto().destroy(m_client);
}

int MqttOutbox::inflightWindow(int queueLimit)
{
    return std::clamp(queueLimit - 1, 1, InflightLimit);
}

bool MqttOutbox::start(QString *error)
{
    if (!m_client) {
        QString why;
        if (!MqttOutboxLibrary::get(&why))
            *error = QStringLiteral("MQTT is not available: %1").arg(why);
        else
            *error = QStringLiteral("MQTT: no client: %1").arg(mosquittoError(MOSQ_ERR_NOMEM));
        return false;
    }
    int rc = MOSQ_ERR_SUCCESS;
    if (!m_settings.user.isEmpty()) {
        const QByteArray user = m_settings.user.toUtf8();
        const QByteArray password = m_settings.password.toUtf8();
        rc = libmosquitto().usernamePwSet(m_client, user.constData(),
                                          m_settings.password.isEmpty() ? nullptr
                                                                        : password.constData());
    }
    if (rc == MOSQ_ERR_SUCCESS && !m_settings.caFile.isEmpty()) {
        const QByteArray caFile = m_settings.caFile.toLocal8Bit();
        rc =
            libmosquitto().tlsSet(m_client, caFile.constData(), nullptr, nullptr, nullptr, nullptr);
    } else if (rc == MOSQ_ERR_SUCCESS && m_settings.tls) {
        rc = libmosquitto().intOption(m_client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    }
    const QByteArray stateTopic = (m_settings.topic + QLatin1String("/state")).toUtf8();
    if (m_settings.topic.isEmpty() ||
        libmosquitto().pubTopicCheck(stateTopic.constData()) != MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("MQTT topic %1: not a topic to publish to (no + or #)")
                     .arg(m_settings.topic);
        return false;
    }
    if (rc == MOSQ_ERR_SUCCESS)
        rc = libmosquitto().willSet(m_client, stateTopic.constData(), 7, "offline", QoS, true);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = libmosquitto().reconnectDelaySet(m_client, 1, 5, false);
    // The library sends no more than the outbox hands it, and the state message beside them.
    if (rc == MOSQ_ERR_SUCCESS)
        rc = libmosquitto().intOption(m_client, MOSQ_OPT_SEND_MAXIMUM,
                                      inflightWindow(m_settings.queueLimit) + 1);
    // Its loop runs on this object's own thread, which the library is told of.
    if (rc == MOSQ_ERR_SUCCESS)
        rc = libmosquitto().threadedSet(m_client, true);
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("MQTT: %1").arg(mosquittoError(rc));
        return false;
    }
    const QByteArray host = m_settings.host.toUtf8();
    rc = libmosquitto().connectAsync(m_client, host.constData(), m_settings.port, KeepAliveSeconds);
    // A broker that is not there yet is tried again by the network thread, and so is one that
    // refuses the TLS handshake: on a quick line the library shakes hands before it returns,
    // else later in its loop, and either way its log says why (libraryError()).
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_ERRNO && rc != MOSQ_ERR_CONN_REFUSED &&
        rc != MOSQ_ERR_TLS) {
        *error = QStringLiteral("MQTT %1:%2: %3")
                     .arg(m_settings.host)
                     .arg(m_settings.port)
                     .arg(mosquittoError(rc));
        return false;
    }
    if (rc == MOSQ_ERR_ERRNO || rc == MOSQ_ERR_CONN_REFUSED) {
        const QString reason = mosquittoError(rc);
        QMetaObject::invokeMethod(
            this, [this, reason] { away(reason); }, Qt::QueuedConnection);
    }
    // After the connect, so that the loop has a broker to try again.
    m_network = std::thread(&MqttOutbox::runNetwork, this);
    return true;
}

void MqttOutbox::runNetwork()
{
    for (;;) {
        libmosquitto().loopForever(m_client, KeepAliveSeconds * 1000, 1);
        // Disconnected on purpose, or given up: see RestartLoopAfter. The reconnect happens
        // under the lock, so that stopNetwork() either comes first or disconnects after it.
        std::unique_lock lock(m_stopLock);
        if (m_stopWake.wait_for(lock, RestartLoopAfter, [this] { return m_stopping; }))
            return;
        libmosquitto().reconnect(m_client);
    }
}

void MqttOutbox::stopNetwork()
{
    {
        const std::lock_guard lock(m_stopLock);
        m_stopping = true;
    }
    m_stopWake.notify_all();
    libmosquitto().disconnect(m_client);
    m_network.join();
}

void MqttOutbox::publish(const QString &subtopic, const QByteArray &payload)
{
    if (m_queue.size() >= std::size_t(std::max(m_settings.queueLimit, 1))) {
        // The handed messages are the first m_handed; the window leaves a waiting one to give
        // way, but for a limit of one.
        const auto oldestWaiting = m_queue.begin() + m_handed;
        if (oldestWaiting == m_queue.end()) {
            drop();
            return;
        }
        m_queue.erase(oldestWaiting);
        drop();
    }
    m_queue.push_back({(m_settings.topic + u'/' + subtopic).toUtf8(), payload});
    handOver();
}

void MqttOutbox::drop()
{
    ++m_dropped;
    emit overflowed(m_dropped);
}

bool MqttOutbox::finish(int timeoutMs)
{
    if (!m_network.joinable())
        return m_queue.empty();
    const QByteArray stateTopic = (m_settings.topic + QLatin1String("/state")).toUtf8();
    const int rc = libmosquitto().publish(m_client, &m_stateMid, stateTopic.constData(), 7,
                                          "offline", QoS, true);
    m_stateAcknowledged = !libraryKept(rc);
    QDeadlineTimer deadline(timeoutMs);
    while ((!m_queue.empty() || !m_stateAcknowledged) && !deadline.hasExpired()) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    stopNetwork();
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
    // Here, where errno still says why.
    const QString reason = mosquittoError(rc);
    QMetaObject::invokeMethod(
        outbox, [outbox, rc, reason] { outbox->disconnected(rc, reason); }, Qt::QueuedConnection);
}

void MqttOutbox::onPublishCallback(mosquitto *, void *self, int mid)
{
    auto *outbox = static_cast<MqttOutbox *>(self);
    QMetaObject::invokeMethod(
        outbox, [outbox, mid] { outbox->acknowledged(mid); }, Qt::QueuedConnection);
}

void MqttOutbox::onLogCallback(mosquitto *, void *self, int level, const char *text)
{
    // A TLS handshake that fails is said only here.
    if (level != MOSQ_LOG_ERR)
        return;
    auto *outbox = static_cast<MqttOutbox *>(self);
    const QString line = QString::fromUtf8(text);
    QMetaObject::invokeMethod(
        outbox, [outbox, line] { outbox->libraryError(line); }, Qt::QueuedConnection);
}

void MqttOutbox::connected(int rc)
{
    if (rc != 0) {
        m_refused = true;
        away(QString::fromUtf8(libmosquitto().connackString(rc)));
        return;
    }
    m_said.clear();
    m_refused = false;
    m_tlsDetail.clear();
    m_connected = true;
    const QByteArray stateTopic = (m_settings.topic + QLatin1String("/state")).toUtf8();
    libmosquitto().publish(m_client, nullptr, stateTopic.constData(), 6, "online", QoS, true);
    emit connectionChanged(true, QString());
    handOver();
}

void MqttOutbox::disconnected(int rc, const QString &reason)
{
    // rc 0 is this object's own disconnect; after a refused login the refusal said why.
    if (rc == MOSQ_ERR_SUCCESS || std::exchange(m_refused, false))
        return;
    if (m_connected || rc != MOSQ_ERR_CONN_LOST)
        away(reason);
    else if (m_settings.tls)
        away(QStringLiteral("the broker closed the connection before it answered"));
    else
        away(QStringLiteral("the broker closed the connection before it answered "
                            "(a TLS port? mqtts:// speaks TLS)"));
}

void MqttOutbox::libraryError(const QString &line)
{
    // While connected, the disconnect that follows says what became of the connection.
    if (m_connected)
        return;
    if (line.startsWith(QLatin1String("OpenSSL Error[0]: "))) {
        // "... error:0A000086:SSL routines::certificate verify failed": the end says why.
        QString reason = QStringLiteral("TLS: ") + line.section(u':', -1).trimmed();
        if (!m_tlsDetail.isEmpty())
            reason += QStringLiteral(" (%1)").arg(m_tlsDetail);
        m_tlsDetail.clear();
        away(reason);
    } else if (line.startsWith(QLatin1String("Error: "))) {
        // "Error: host name verification failed.", said just before OpenSSL's error.
        m_tlsDetail = line.mid(7).trimmed();
        if (m_tlsDetail.endsWith(u'.'))
            m_tlsDetail.chop(1);
    }
}

void MqttOutbox::away(const QString &reason)
{
    const bool wasConnected = std::exchange(m_connected, false);
    if (!wasConnected && reason == m_said)
        return;
    m_said = reason;
    emit connectionChanged(false, reason);
}

void MqttOutbox::acknowledged(int mid)
{
    if (mid == m_stateMid)
        m_stateAcknowledged = true;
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
    const int window = inflightWindow(m_settings.queueLimit);
    auto it = m_queue.begin() + m_handed;
    while (it != m_queue.end() && m_handed < window) {
        const int rc =
            libmosquitto().publish(m_client, &it->mid, it->topic.constData(),
                                   int(it->payload.size()), it->payload.constData(), QoS, true);
        if (libraryKept(rc)) {
            ++m_handed;
            ++it;
        } else {
            // Refused as it is (out of memory, say): trying again would not help.
            it = m_queue.erase(it);
            drop();
        }
    }
}
