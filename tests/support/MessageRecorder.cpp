/*
 * Installs a message handler that appends each text to a list, and takes it out again on
 * destruction.
 */
#include "MessageRecorder.h"

#include "windows/Messages.h"

MessageRecorder::MessageRecorder()
{
    Messages::setHandler([this](QWidget *, const QString &text) { m_texts << text; });
}

MessageRecorder::~MessageRecorder()
{
    Messages::setHandler({});
}
