#pragma once

#include <QString>

// The program-wide link record. It starts from these defaults every run and is never saved;
// the main window writes it and every command window reads it.
struct LinkSettings
{
    qint32 stationId = 1;
    qint32 portNumber = 1;
    QString commSettings = QStringLiteral("115200,N,8,1");
    QString protocolName = QStringLiteral("PC Link");
    // 0 until a WHO reply names the firmware; every gate takes 0 as the oldest firmware.
    double firmwareVersion = 0.0;

    friend bool operator==(const LinkSettings &, const LinkSettings &) = default;
};
