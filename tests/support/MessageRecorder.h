#pragma once

#include <QStringList>

// Records every message the program shows instead of opening a box, while it lives.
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

private:
    QStringList m_texts;
};
