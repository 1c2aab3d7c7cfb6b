// The RRP reply readers the run-parameter windows go through: the register echo at bytes 11 to 14,
// word i at bytes 16 + 2i and 17 + 2i, and the "RRP" echo that tells a read reply from a WRP
// acknowledgement.
//
// Control (8 bytes): word index (5), spare.
#include "FuzzInput.h"

#include "link/Frame.h"
#include "runparams/RunParamFrames.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 8);
    const QByteArrayView reply = in.rest();
    const qsizetype n = reply.size();

    const std::optional<qint32> echo = registerEcho(RrpCommand, reply);
    FUZZ_CHECK(echo.has_value() == (n >= 15));
    if (echo && std::all_of(reply.data() + 11, reply.data() + 15,
                            [](char c) { return c >= '0' && c <= '9'; }))
        FUZZ_CHECK(*echo == reply.sliced(11, 4).toByteArray().toInt());

    const auto checkWord = [&](int i) {
        const std::optional<quint16> word = replyWord(RrpCommand, reply, i);
        const bool fits = i >= 0 && 16 + 2 * qsizetype(i) + 2 <= n;
        FUZZ_CHECK(word.has_value() == fits);
        if (fits)
            FUZZ_CHECK(*word == 256 * byteAt(reply, 16 + 2 * i) + byteAt(reply, 17 + 2 * i));
    };
    checkWord(in.index<int>((n - 16) / 2 + 2));
    for (int i = -1; i <= 17; ++i)
        checkWord(i);

    FUZZ_CHECK((commandEcho(reply) == QByteArrayView(RrpCommand.letters, 3)) ==
               (n >= 7 && reply.sliced(4, 3) == QByteArrayView("RRP")));
    return 0;
}
