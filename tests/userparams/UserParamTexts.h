#pragma once

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

// Expected texts and controller replies for the user-parameter tests.
namespace UserParamTexts {

// A text written with "." as it is shown under the system's decimal mark.
inline QString shown(QString text)
{
    return text.replace(u'.', QLocale::system().decimalPoint());
}

// A reply with `command`'s letters for `registerField` ("0002", or "0000" for all) carrying
// `words`.
inline QByteArray reply(const QByteArray &command, const QByteArray &registerField,
                        const QList<quint16> &words)
{
    QByteArray bytes = "\x02"
                       "001" +
                       command + ",OK," + registerField + ",";
    for (quint16 word : words) {
        bytes.append(static_cast<char>(word >> 8));
        bytes.append(static_cast<char>(word & 0xFF));
    }
    return bytes + "\x03\r\n";
}

} // namespace UserParamTexts
