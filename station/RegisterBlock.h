#pragma once

#include "link/RegisterConversion.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The kinds of register a controller's configuration is made of, in the order a backup lists
// them.
enum class RegisterKind { Rrp, Rup, Rpd, Rsd, Rtd };

inline constexpr RegisterKind AllRegisterKinds[] = {
    RegisterKind::Rrp, RegisterKind::Rup, RegisterKind::Rpd, RegisterKind::Rsd, RegisterKind::Rtd};

// "rrp", "rup", "rpd", "rsd", "rtd": the read command's letters.
QString kindName(RegisterKind kind);
std::optional<RegisterKind> kindFromName(QStringView name);

// What one whole-block read returns: all run parameters, all user parameters, one pattern,
// one segment of one pattern, or all texts.
struct RegisterBlock
{
    RegisterKind kind;
    int pattern = 0;
    int segment = 0;

    friend bool operator==(const RegisterBlock &, const RegisterBlock &) = default;
    friend auto operator<=>(const RegisterBlock &, const RegisterBlock &) = default;
};

// What the firmware's register map holds, gate by gate.
struct FirmwareLimits
{
    int runParams;
    int userParams;
    int patterns;
    int segments;
    int texts;

    static FirmwareLimits of(double firmwareVersion);
    friend bool operator==(const FirmwareLimits &, const FirmwareLimits &) = default;
};

// Registers 1 to this in a block of `kind`.
int blockRegisterCount(RegisterKind kind, const FirmwareLimits &limits);

// The conversion of a word register (every kind but texts).
RegisterConversion registerConversion(RegisterKind kind, int registerNumber,
                                      double firmwareVersion);

// The engineering value of a raw word, with "." as decimal mark whatever the PC's regional
// settings, so that files and scripts read the same everywhere.
QString engineeringText(RegisterKind kind, int registerNumber, double firmwareVersion, quint16 raw);

// The register's name as the windows label its row (user parameters: the name list's).
class RegisterNames
{
public:
    explicit RegisterNames(double firmwareVersion);
    QString name(RegisterKind kind, int registerNumber) const;

private:
    double m_firmware;
    QStringList m_userParamNames;
};

// Every block of a whole backup of `kinds` for that firmware, patterns limited to `patterns`
// (empty: all of them), in backup order.
QList<RegisterBlock> backupBlocks(const QList<RegisterKind> &kinds, const QList<int> &patterns,
                                  const FirmwareLimits &limits);
