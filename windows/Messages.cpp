/*
 * Shows warning texts in a modal box, or hands them to an installed handler, and builds the port
 * messages whose text depends on a port number and a reason.
 */
#include "windows/Messages.h"

#include <QMessageBox>

namespace {
Messages::Handler &currentHandler()
{
    // Made on first use and kept until exit; it starts empty, so boxes are the default.
    static Messages::Handler handler;
    return handler;
}
} // namespace

void Messages::show(QWidget *parent, const QString &text)
{
    if (currentHandler()) {
        currentHandler()(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("VQ742 Sample"), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

void Messages::setHandler(Handler handler)
{
    currentHandler() = std::move(handler);
}

QString Messages::portOpenFailedText(int portNumber, const QString &reason)
{
    return QStringLiteral("COM%1 could not be opened.\n%2").arg(portNumber).arg(reason);
}

QString Messages::portLostText(int portNumber, const QString &reason)
{
    return QStringLiteral("COM%1 was lost and has been closed.\n%2").arg(portNumber).arg(reason);
}
