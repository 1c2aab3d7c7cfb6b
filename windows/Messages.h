#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every message the program shows goes through here: a modal box with one OK button. Tests
// install a handler that records the texts instead.
class Messages
{
public:
    using Handler = std::function<void(QWidget *parent, const QString &text)>;

    static void show(QWidget *parent, const QString &text);
    // An empty handler returns to message boxes.
    static void setHandler(Handler handler);

    static QString communicationError() { return QStringLiteral("Communication Error."); }
    static QString portOpenFailed(int portNumber, const QString &reason);
    static QString portLost(int portNumber, const QString &reason);
    // `range` is "lo ~ hi" in engineering units.
    static QString writeValueOutOfRange(const QString &range)
    {
        return QStringLiteral("Write Value out of range: ") + range;
    }
};
