/*
 * Turns the numbers typed after a register kind into a block and, if given, a register. The count
 * is checked first, then pattern, segment and register in that order, and the first failure sets
 * the error text and ends the call.
 */
#include "cli/Addressing.h"

#include "station/NumberList.h"

std::optional<Addressing> addressing(RegisterKind kind, const QStringList &numbers,
                                     const FirmwareLimits &limits, bool registerRequired,
                                     QString *error)
{
    Addressing result{{kind, 0, 0}, std::nullopt};
    // How many numbers come before the register. For RSD that is 2, so 3 numbers are wanted, or 2
    // when the register may be left out; "5 3 12" is pattern 5, segment 3, register 12.
    const int fixed = kind == RegisterKind::Rpd ? 1 : kind == RegisterKind::Rsd ? 2 : 0;
    const qsizetype wanted = fixed + 1;
    if (numbers.size() < wanted - (registerRequired ? 0 : 1) || numbers.size() > wanted) {
        *error =
            QStringLiteral("%1 takes %2")
                .arg(kindName(kind), kind == RegisterKind::Rpd   ? QStringLiteral("PTN REG")
                                     : kind == RegisterKind::Rsd ? QStringLiteral("PTN SEG REG")
                                                                 : QStringLiteral("REG"));
        if (!registerRequired)
            error->append(QStringLiteral(" (REG optional)"));
        return std::nullopt;
    }
    QString why;
    if (fixed >= 1) {
        const std::optional<int> pattern = parseWholeNumber(numbers[0], 1, limits.patterns, &why);
        if (!pattern) {
            *error = QStringLiteral("pattern: ") + why;
            return std::nullopt;
        }
        result.block.pattern = *pattern;
    }
    if (fixed >= 2) {
        const std::optional<int> segment = parseWholeNumber(numbers[1], 1, limits.segments, &why);
        if (!segment) {
            *error = QStringLiteral("segment: ") + why;
            return std::nullopt;
        }
        result.block.segment = *segment;
    }
    // With the register left out, registerNumber stays empty. The index is `fixed` because the
    // register follows the block's own numbers.
    if (numbers.size() == wanted) {
        const std::optional<int> reg =
            parseWholeNumber(numbers[fixed], 1, blockRegisterCount(kind, limits), &why);
        if (!reg) {
            *error = QStringLiteral("register: ") + why;
            return std::nullopt;
        }
        result.registerNumber = *reg;
    }
    return result;
}
