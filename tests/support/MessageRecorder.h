#pragma once

#include <QStringList>

#include <functional>

class QWidget;

// Records every message the program shows instead of opening a box, while it lives. An optional
// action runs inside each message, as code run while a real box is open would.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    const QStringList &texts() const { return m_texts; }
    int count() const { return m_texts.size(); }
    void clear() { m_texts.clear(); }
    void onMessage(std::function<void(QWidget *parent, const QString &text)> action)
    {
        m_action = std::move(action);
    }

private:
    QStringList m_texts;
    std::function<void(QWidget *, const QString &)> m_action;
};
