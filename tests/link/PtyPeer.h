#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The far end of a pseudo-terminal, scripted by a test: it collects what the program writes
// and answers with whatever the test sends. Its slave side is reachable as COMn through a link
// in the program's folder.
class PtyPeer : public QObject
{
    Q_OBJECT
public:
    explicit PtyPeer(QObject *parent = nullptr);
    ~PtyPeer() override;

    bool isValid() const { return m_master >= 0; }
    // Makes `folder`/COM`n` a link to the slave side.
    bool linkAs(const QString &folder, int portNumber);
    void send(const QByteArray &bytes);
    // Closes the line, as a pulled adapter would.
    void hangUp();
    const QByteArray &received() const { return m_received; }

signals:
    void bytesReceived();

private:
    void onReadable();

    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_received;
};
