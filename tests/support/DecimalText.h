#pragma once

#include <QLocale>
#include <QString>

// Numbers in the tests are written with "."; the windows show the system's decimal mark.
namespace DecimalText {

// `text` with every "." shown as the system's decimal mark.
inline QString shown(QString text)
{
    return text.replace(u'.', QLocale::system().decimalPoint());
}

// A number as shown; any other text ("Program", "---.--") as it stands.
inline QString shownIfNumber(const char *text)
{
    const QString s = QString::fromLatin1(text);
    bool isNumber = false;
    s.toDouble(&isNumber);
    return isNumber ? shown(s) : s;
}

// A shown number read back.
inline double readShown(QString text)
{
    return text.replace(QLocale::system().decimalPoint(), QStringLiteral(".")).toDouble();
}

} // namespace DecimalText
