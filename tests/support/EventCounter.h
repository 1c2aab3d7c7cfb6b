#pragma once

#include <QEvent>
#include <QObject>

// Counts the events of one type that an object receives, letting them through.
class EventCounter : public QObject
{
public:
    EventCounter(QObject *watched, QEvent::Type type);
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QEvent::Type m_type;
    int m_count = 0;
};
