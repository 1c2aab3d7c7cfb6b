#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// How a register's raw word becomes a value in engineering units and back: the real value is
// raw / divisor + shift, shown with a fixed number of decimals; an entry goes back by the exact
// inverse. The plain conversion (divisor 1, shift 0, no decimals) shows the raw number itself.
struct RegisterConversion
{
    double divisor = 1;
    double shift = 0;
    int decimals = 0;

    static constexpr RegisterConversion plain() { return {}; }
    static constexpr RegisterConversion scaled(double divisor, double shift, int decimals)
    {
        return {divisor, shift, decimals};
    }

    // Computed in double precision and shown in the fixed-point format with the PC's decimal
    // mark; the plain conversion gives the same text as the Read Value.
    QString realText(quint16 raw) const;
    // The same value with "." as decimal mark, for files and scripts.
    QString realPointText(quint16 raw) const;
    // The raw value for an engineering value, not yet rounded.
    double rawFromValue(double value) const;
    // An operator's entry read by the number-entry rule, converted and rounded half to even.
    // It may lie outside 0..65535; such a value is no word and must not be sent.
    std::int32_t rawFromEntry(QStringView entry) const;
    // "lo ~ hi": the engineering values of raw 0 and 65535, for refusing an entry.
    QString rangeText() const;

    friend constexpr bool operator==(const RegisterConversion &,
                                     const RegisterConversion &) = default;
};

// Whether a rounded raw value fits a 16-bit register word.
constexpr bool isDataWord(std::int64_t raw)
{
    return raw >= 0 && raw <= 65535;
}
