#include "station/ExchangeRunner.h"

#include "link/SerialLinkFactory.h"

#include <QEventLoop>
#include <QTime>

namespace {
// Large enough for the display capture, the longest reply, to wait whole in the port.
constexpr int InBufferBytes = 128 * 1024;
} // namespace

void ExchangeRunner::trace(char direction, QByteArrayView bytes, const QString &note)
{
    QString text = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) +
                   QLatin1Char(' ') + QLatin1Char(direction);
    if (!bytes.isEmpty()) {
        QString shown;
        shown.reserve(bytes.size());
        for (const char byte : bytes)
            shown += byte >= 0x20 && byte < 0x7f ? QLatin1Char(byte) : QLatin1Char('.');
        text += QLatin1Char(' ') + QString::fromLatin1(bytes.toByteArray().toHex(' ')) +
                QStringLiteral(" | ") + shown;
    }
    if (!note.isEmpty())
        text += QLatin1Char(' ') + note;
    m_options.trace(text);
}

QString LinkOptions::portLabel() const
{
    return deviceName.isEmpty() ? QStringLiteral("COM%1").arg(portNumber) : deviceName;
}

ExchangeRunner::ExchangeRunner(const LinkOptions &options)
    : m_options(options), m_timeoutMs(options.timeoutMs), m_retries(options.retries)
{}

ExchangeRunner::~ExchangeRunner()
{
    m_exchange.reset();
    if (m_port)
        m_port->setPortOpen(false);
}

bool ExchangeRunner::open()
{
    // A port opened again after it was lost starts afresh.
    m_lost = false;
    m_port = SerialLinkFactory::create();
    m_port->setCommPort(m_options.portNumber);
    m_port->setDeviceName(m_options.deviceName);
    m_port->setSettings(m_options.settings);
    m_port->setInputMode(SerialLink::InputMode::Binary);
    m_port->setInBufferSize(InBufferBytes);
    m_exchange = std::make_unique<Exchange>(*m_port);
    m_exchange->responseTimer().setInterval(m_timeoutMs);
    if (m_port->setPortOpen(true))
        return true;
    m_error = QStringLiteral("port %1 does not open: %2")
                  .arg(m_options.portLabel(), m_port->errorString());
    return false;
}

void ExchangeRunner::setTimeoutMs(int ms)
{
    m_timeoutMs = ms;
    if (m_exchange)
        m_exchange->responseTimer().setInterval(ms);
}

std::optional<QByteArray> ExchangeRunner::fixedLength(const QByteArray &frame, int replyLength,
                                                      int echoedAddresses)
{
    return run(Kind::Fixed, frame, replyLength, echoedAddresses,
               [](const QByteArray &) { return true; }, {});
}

std::optional<QByteArray> ExchangeRunner::assembled(const QByteArray &frame, const Accept &accept)
{
    return run(Kind::Assembled, frame, 0, 0, accept, {});
}

std::optional<QByteArray> ExchangeRunner::counted(const QByteArray &frame, qint32 total,
                                                  const Accept &accept, const Progress &progress)
{
    return run(Kind::Counted, frame, total, 0, accept, progress);
}

std::optional<QByteArray> ExchangeRunner::run(Kind kind, const QByteArray &frame, int length,
                                              int echoes, const Accept &accept,
                                              const Progress &progress)
{
    bool heardAny = false;
    for (int attempt = 0; attempt <= m_retries; ++attempt) {
        if (m_interruptible && m_stopCheck && m_stopCheck()) {
            m_interrupted = true;
            m_error = QStringLiteral("interrupted");
            return std::nullopt;
        }
        if (!m_port || !m_port->portOpen()) {
            m_lost = true;
            m_error = QStringLiteral("port %1 lost: %2")
                          .arg(m_options.portLabel(), m_port ? m_port->errorString() : QString());
            return std::nullopt;
        }
        const std::optional<QByteArray> reply = once(kind, frame, length, echoes, progress);
        heardAny = heardAny || m_heard;
        if (reply && accept(*reply)) {
            m_heard = true;
            return reply;
        }
        if (m_lost) {
            m_error = QStringLiteral("port %1 lost: %2")
                          .arg(m_options.portLabel(), m_port->errorString());
            return std::nullopt;
        }
        if (reply)
            m_error = QStringLiteral("reply not understood");
        else if (m_exchange->failure() == Exchange::Failure::EchoDiffers)
            m_error =
                QStringLiteral("line fault: the echo of the request differs from what was sent");
        else
            m_error = QStringLiteral("no reply within %1 ms").arg(m_timeoutMs);
    }
    m_heard = heardAny;
    return std::nullopt;
}

std::optional<QByteArray> ExchangeRunner::once(Kind kind, const QByteArray &frame, int length,
                                               int echoes, const Progress &progress)
{
    QEventLoop loop;
    std::optional<QByteArray> reply;
    m_heard = false;
    auto take = [&](const QByteArray &bytes) {
        reply = bytes;
        loop.quit();
    };
    QObject::connect(m_exchange.get(), &Exchange::blockReceived, &loop, take);
    QObject::connect(m_exchange.get(), &Exchange::frameCompleted, &loop, take);
    QObject::connect(m_exchange.get(), &Exchange::timedOut, &loop, &QEventLoop::quit);
    QObject::connect(m_exchange.get(), &Exchange::chunkStored, &loop, [&](qint32 count) {
        m_heard = true;
        if (progress)
            progress(count);
    });
    QObject::connect(m_port.get(), &SerialLink::portLost, &loop, [&] {
        m_lost = true;
        loop.quit();
    });
    ++m_requestCount;
    bool sent = false;
    switch (kind) {
    case Kind::Fixed:
        sent = m_exchange->sendFixedLength(frame, length, echoes);
        break;
    case Kind::Assembled:
        sent = m_exchange->sendAssembled(frame);
        break;
    case Kind::Counted:
        sent = m_exchange->sendCounted(frame, length);
        break;
    }
    if (!sent) {
        m_lost = true;
        return std::nullopt;
    }
    if (m_options.trace)
        trace('>', frame);
    loop.exec();
    if (m_options.trace) {
        if (reply)
            trace('<', *reply);
        else if (!m_lost)
            // What had come when the silence ended it: what was put together and what waits.
            trace('<',
                  (kind == Kind::Fixed ? QByteArray() : m_exchange->assembler().frame()) +
                      m_port->peekInput(m_port->inBufferCount()),
                  QStringLiteral("(no reply within %1 ms)").arg(m_timeoutMs));
    }
    // The echo of the request is not the station's: an absent station behind an echoing
    // adapter is still absent.
    if (reply || m_exchange->heardSinceSend())
        m_heard = true;
    return reply;
}
