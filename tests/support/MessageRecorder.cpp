#include "MessageRecorder.h"

#include "app/Messages.h"

MessageRecorder::MessageRecorder()
{
    Messages::setHandler([this](QWidget *parent, const QString &text) {
        m_texts << text;
        if (m_action)
            m_action(parent, text);
    });
}

MessageRecorder::~MessageRecorder()
{
    Messages::setHandler({});
}
