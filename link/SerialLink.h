#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// One serial port as every window uses it: port number and line settings while closed,
// open/close, a receive threshold, whole-array output and input. The state kept here and the
// threshold rule are shared by every implementation; subclasses only move bytes.
class SerialLink : public QObject
{
    Q_OBJECT
public:
    // CommEvent value of a notification about received bytes.
    static constexpr int ComEvReceive = 2;
    static constexpr int DefaultInBufferSize = 1024;

    enum class InputMode { Text = 0, Binary = 1 };

    explicit SerialLink(QObject *parent = nullptr);

    void setCommPort(int portNumber) { m_commPort = portNumber; }
    int commPort() const { return m_commPort; }
    // A device path to open instead of what COMn stands for (the command-line program takes
    // either); empty for COMn.
    void setDeviceName(const QString &device) { m_deviceName = device; }
    QString deviceName() const { return m_deviceName; }
    void setSettings(const QString &settings) { m_settings = settings; }
    QString settings() const { return m_settings; }
    void setInputMode(InputMode mode) { m_inputMode = mode; }
    InputMode inputMode() const { return m_inputMode; }
    // Receive buffer size; takes effect at the next open.
    void setInBufferSize(int bytes) { m_inBufferSize = bytes; }
    int inBufferSize() const { return m_inBufferSize; }

    // Opening an open port or closing a closed one does nothing. Returns the state afterwards.
    bool setPortOpen(bool open);
    bool portOpen() const { return isDeviceOpen(); }
    // Why the last open failed, or why the device was lost.
    QString errorString() const { return m_errorString; }

    void setRThreshold(int bytes) { m_threshold = bytes; }
    int rThreshold() const { return m_threshold; }
    // A write the device refuses closes the port and reports it lost, as when the device
    // vanishes: nothing more can be sent on it.
    void setOutput(const QByteArray &bytes);
    // Every byte waiting, oldest first; the receive buffer is empty afterwards.
    QByteArray input();
    // The first `maxBytes` waiting bytes, left waiting.
    QByteArray peekInput(qint64 maxBytes);
    // Drops the first `count` waiting bytes (the echo of a request), leaving the rest.
    void skipInput(qint64 count);
    int inBufferCount() const;
    // Discards the waiting bytes (InBufferCount = 0).
    void clearInBuffer();
    int commEvent() const { return m_commEvent; }

signals:
    // At least rThreshold() bytes wait; commEvent() says why the notification came.
    void onComm();
    // Bytes arrived but fewer than rThreshold() wait.
    void partialArrival();
    // The device went away while open. The port has closed itself; errorString() says why.
    void portLost();

protected:
    // Implementations call this whenever new bytes have arrived.
    void bytesArrived();
    // Implementations call this once when the device vanishes; the port is closed here.
    void deviceLost(const QString &reason);
    void setErrorString(const QString &reason) { m_errorString = reason; }
    void setCommEvent(int event) { m_commEvent = event; }

    virtual bool openDevice() = 0;
    virtual void closeDevice() = 0;
    virtual bool isDeviceOpen() const = 0;
    // False, with the reason, when the device would not take every byte.
    virtual bool writeBytes(const QByteArray &bytes, QString *reason) = 0;
    virtual QByteArray readWaiting() = 0;
    virtual QByteArray peekWaiting(qint64 maxBytes) = 0;
    virtual void skipWaiting(qint64 count) = 0;
    virtual qint64 waitingCount() const = 0;
    virtual void discardWaiting() = 0;

private:
    int m_commPort = 1;
    QString m_deviceName;
    QString m_settings = QStringLiteral("9600,N,8,1");
    InputMode m_inputMode = InputMode::Text;
    int m_inBufferSize = DefaultInBufferSize;
    int m_threshold = 0;
    int m_commEvent = 0;
    QString m_errorString;
};
