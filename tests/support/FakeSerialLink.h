#pragma once

#include "link/SerialLink.h"

#include <QByteArrayList>
#include <QList>
#include <QPointer>

// An in-memory port: records what is written, delivers scripted chunks, and can refuse to open
// or lose its device on demand.
class FakeSerialLink : public SerialLink
{
    Q_OBJECT
public:
    explicit FakeSerialLink(QObject *parent = nullptr);

    // Bytes arrive from the line, as one read of the port would see them.
    void deliver(const QByteArray &chunk);
    // A notification for something other than received bytes.
    void notifyOther(int commEvent);
    // The next opens fail with this reason; an empty reason lets them succeed again.
    void refuseOpen(const QString &reason) { m_refusal = reason; }
    void loseDevice(const QString &reason) { deviceLost(reason); }
    // The next writes fail with this reason; an empty reason lets them succeed again.
    void refuseWrites(const QString &reason) { m_writeRefusal = reason; }

    // Forgets what was written and what still waits on the line behind the full buffer, as a
    // line that has run for hours has long lost it; what the buffer holds stays.
    void forgetHistory();

    const QByteArrayList &written() const { return m_written; }
    QByteArray lastWritten() const { return m_written.isEmpty() ? QByteArray() : m_written.last(); }
    int openCount() const { return m_openCount; }
    // What the port's buffer holds; like a real port it takes no more than its input buffer
    // size, the rest waits on the line until the buffer has been read.
    QByteArray waiting() const { return m_waiting; }
    QByteArray onTheLine() const { return m_line; }

protected:
    bool openDevice() override;
    void closeDevice() override;
    bool isDeviceOpen() const override { return m_open; }
    bool writeBytes(const QByteArray &bytes, QString *reason) override;
    QByteArray readWaiting() override;
    QByteArray peekWaiting(qint64 maxBytes) override { return m_waiting.left(maxBytes); }
    void skipWaiting(qint64 count) override;
    qint64 waitingCount() const override { return m_waiting.size(); }
    void discardWaiting() override;

private:
    // Moves what the buffer has room for from the line into it.
    void readOnLater();
    bool takeFromLine();

    bool m_open = false;
    int m_openCount = 0;
    QString m_refusal;
    QString m_writeRefusal;
    int m_capacity = DefaultInBufferSize;
    QByteArray m_waiting;
    QByteArray m_line;
    QByteArrayList m_written;
};

// Makes every window's port a fake while it lives, and keeps the ones it made, in order.
class FakeSerialLinks
{
public:
    FakeSerialLinks();
    ~FakeSerialLinks();
    FakeSerialLinks(const FakeSerialLinks &) = delete;
    FakeSerialLinks &operator=(const FakeSerialLinks &) = delete;

    // The n-th port made (0 is the first); null once its window is gone.
    FakeSerialLink *at(int n) const { return n < m_made.size() ? m_made[n].data() : nullptr; }
    FakeSerialLink *last() const { return m_made.isEmpty() ? nullptr : m_made.last().data(); }
    int count() const { return m_made.size(); }
    // Every port made from now on refuses to open with this reason.
    void refuseOpens(const QString &reason) { m_refusal = reason; }

private:
    QList<QPointer<FakeSerialLink>> m_made;
    QString m_refusal;
};
