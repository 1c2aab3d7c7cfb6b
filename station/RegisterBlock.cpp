#include "station/RegisterBlock.h"

#include "link/FirmwareGates.h"
#include "link/ProgramFolder.h"
#include "programdata/PatternRegisters.h"
#include "programdata/SegmentRegisters.h"
#include "runparams/RunParamRegisters.h"
#include "textdata/TextRegisters.h"
#include "userparams/UserParamCatalog.h"
#include "userparams/UserParamScale.h"

#include <QLocale>

QString kindName(RegisterKind kind)
{
    switch (kind) {
    case RegisterKind::Rrp:
        return QStringLiteral("rrp");
    case RegisterKind::Rup:
        return QStringLiteral("rup");
    case RegisterKind::Rpd:
        return QStringLiteral("rpd");
    case RegisterKind::Rsd:
        return QStringLiteral("rsd");
    case RegisterKind::Rtd:
        return QStringLiteral("rtd");
    }
    return {};
}

std::optional<RegisterKind> kindFromName(QStringView name)
{
    for (const RegisterKind kind : AllRegisterKinds) {
        if (name == kindName(kind))
            return kind;
    }
    return std::nullopt;
}

FirmwareLimits FirmwareLimits::of(double firmwareVersion)
{
    return {runParamCount(firmwareVersion), userParamCount(firmwareVersion),
            maxPatternNo(firmwareVersion), MaxSegmentNo, textRegisterCount(firmwareVersion)};
}

int blockRegisterCount(RegisterKind kind, const FirmwareLimits &limits)
{
    switch (kind) {
    case RegisterKind::Rrp:
        return limits.runParams;
    case RegisterKind::Rup:
        return limits.userParams;
    case RegisterKind::Rpd:
        return PatternRegisterCount;
    case RegisterKind::Rsd:
        return SegmentRegisterCount;
    case RegisterKind::Rtd:
        return limits.texts;
    }
    return 0;
}

RegisterConversion registerConversion(RegisterKind kind, int registerNumber, double firmwareVersion)
{
    switch (kind) {
    case RegisterKind::Rrp:
        return runParamConversion(runParamScale(registerNumber));
    case RegisterKind::Rup:
        return userParamConversion(userParamScale(firmwareVersion, registerNumber));
    case RegisterKind::Rpd:
        return patternConversion(registerNumber);
    case RegisterKind::Rsd:
        return segmentConversion(registerNumber);
    case RegisterKind::Rtd:
        break;
    }
    return RegisterConversion::plain();
}

QString engineeringText(RegisterKind kind, int registerNumber, double firmwareVersion, quint16 raw)
{
    QString text = registerConversion(kind, registerNumber, firmwareVersion).realText(raw);
    const QString mark = QLocale::system().decimalPoint();
    if (mark != QLatin1String("."))
        text.replace(mark, QStringLiteral("."));
    return text;
}

RegisterNames::RegisterNames(double firmwareVersion) : m_firmware(firmwareVersion)
{
    const UserParamCatalogLoad load = loadUserParamCatalog(ProgramFolder::path(), firmwareVersion);
    for (const UserParamCatalogEntry &entry : load.catalog)
        m_userParamNames << entry.parameterName;
}

QString RegisterNames::name(RegisterKind kind, int registerNumber) const
{
    switch (kind) {
    case RegisterKind::Rrp:
        if (registerNumber >= 1 && registerNumber <= MaxRunParamCount)
            return QLatin1String(RunParamRegisterTable[registerNumber - 1].rowLabel);
        return {};
    case RegisterKind::Rup:
        return m_userParamNames.value(registerNumber - 1);
    case RegisterKind::Rpd:
        if (registerNumber >= 1 && registerNumber <= PatternRegisterCount)
            return QLatin1String(PatternRegisterTable[registerNumber - 1].label);
        return {};
    case RegisterKind::Rsd:
        if (registerNumber >= 1 && registerNumber <= SegmentRegisterCount)
            return QLatin1String(SegmentRegisterTable[registerNumber - 1].label);
        return {};
    case RegisterKind::Rtd:
        return textRegisterLabel(registerNumber, maxPatternNo(m_firmware));
    }
    return {};
}

QList<RegisterBlock> backupBlocks(const QList<RegisterKind> &kinds, const QList<int> &patterns,
                                  const FirmwareLimits &limits)
{
    QList<int> patternNumbers;
    for (int p = 1; p <= limits.patterns; ++p) {
        if (patterns.isEmpty() || patterns.contains(p))
            patternNumbers << p;
    }
    QList<RegisterBlock> blocks;
    for (const RegisterKind kind : AllRegisterKinds) {
        if (!kinds.contains(kind))
            continue;
        if (kind == RegisterKind::Rpd) {
            for (const int p : patternNumbers)
                blocks.append({kind, p, 0});
        } else if (kind == RegisterKind::Rsd) {
            for (const int p : patternNumbers) {
                for (int s = 1; s <= limits.segments; ++s)
                    blocks.append({kind, p, s});
            }
        } else {
            blocks.append({kind, 0, 0});
        }
    }
    return blocks;
}
