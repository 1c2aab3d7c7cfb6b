// The user-parameter readers (RUP replies as the reading and the writing window see them) and
// builders, and the conversions every register number may reach.
//
// Control (12 bytes): firmware choice, register number (4), station (4), raw word (2), spare.
#include "FuzzInput.h"
#include "RegisterReplyModel.h"

#include "userparams/UserParamCatalog.h"
#include "userparams/UserParamFrames.h"
#include "userparams/UserParamScale.h"

#include <cmath>

namespace {
constexpr double Firmwares[] = {0.0, 1.6, 1.81, 2.09, 2.2, 9.99};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 12);
    const double firmware = Firmwares[in.byte() % std::size(Firmwares)];
    const int registerNumber = in.integral<int>();
    const int station = in.integral<int>();
    const auto raw = in.integral<quint16>();
    const QByteArrayView reply = in.rest();

    const int count = userParamCount(firmware);
    checkRegisterRead(RupCommand, reply, count, parseRupReply(reply, count));
    checkWriterRead(RupCommand, reply, parseWupWindowReply(reply));

    const int reg = registerNumber % 10000;
    checkRequestShape(buildRupRequest(station % 1000, reg), "RUP", 1, 0);
    checkRequestShape(buildWupRequest(station % 1000, reg, raw), "WUP", 1, 2);
    FUZZ_CHECK(rupReplyLength(reg, count) == (reg == 0 ? 19 + 2 * count : 21));

    // Whatever number the register box holds when a reply arrives, its value shows as a
    // number, and that number entered again gives back the word it came from.
    QString real = userParamRealText(firmware, registerNumber, raw);
    real.replace(u',', u'.');
    bool ok = false;
    const double shown = real.toDouble(&ok);
    FUZZ_CHECK(ok && std::isfinite(shown));
    FUZZ_CHECK(roundToInt32(userParamRawFromValue(firmware, registerNumber, shown)) == raw);
    return 0;
}
