#pragma once

#include <QProcess>
#include <QString>

// A virtual X server (Xvfb) for one benchmark run, as a user's desktop would be: its own
// display number, no network listener, stopped when the object goes.
class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Starts the server and waits until it takes clients; false, with `error()` saying why,
    // if it does not.
    bool start();
    // ":N", for DISPLAY.
    QString name() const { return m_name; }
    QString error() const { return m_error; }

private:
    QProcess m_server;
    QString m_name;
    QString m_error;
};
