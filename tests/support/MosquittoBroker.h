#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// Runs Debian's mosquitto for one test, on loopback only, on a port that was free. It keeps
// nothing on disk: a restart starts with no sessions and no retained messages. Stopped when
// the object goes.
class MosquittoBroker
{
public:
    // The broker's configuration and log go into `folder`.
    explicit MosquittoBroker(const QString &folder);
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    // Before start(): only this login is let in (mosquitto_passwd writes its password file).
    bool requireLogin(const QString &user, const QString &password);
    // Before start(): the port speaks TLS only, with this certificate and key (PEM files).
    void useTls(const QString &certificateFile, const QString &keyFile);
    // Starts it (again, on the same port) and waits until it accepts connections.
    bool start(int timeoutMs = 10000);
    // Ends it as its service would (SIGTERM).
    void stop();
    // Freezes it (SIGSTOP) with its connections open, so that it acknowledges nothing until
    // resume() (SIGCONT).
    bool pause();
    bool resume();
    // How many connections clients have opened to it since it was first started, refused
    // ones included.
    qsizetype connectionsSeen() const;
    int port() const { return m_port; }
    QString address() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }

    static QString executablePath();

private:
    QByteArray logText() const;

    QString m_folder;
    int m_port = 0;
    QString m_passwordFile;
    QString m_certificateFile;
    QString m_keyFile;
    bool m_paused = false;
    QProcess m_process;
};
