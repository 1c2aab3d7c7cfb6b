// The pattern and segment readers as their four windows use them (RPD and RSD replies, the
// writers' view of them), the builders with any address, and the conversions of any register
// number.
//
// Control (16 bytes): command choice, pattern (4), segment (4), register (4), raw word (2),
// spare.
#include "FuzzInput.h"
#include "RegisterReplyModel.h"

#include "programdata/PatternFrames.h"
#include "programdata/PatternRegisters.h"
#include "programdata/SegmentFrames.h"
#include "programdata/SegmentRegisters.h"

#include <QList>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 16);
    const bool segment = in.byte() % 2 == 1;
    const int pattern = in.integral<int>() % 10000;
    const int segmentNo = in.integral<int>() % 10000;
    const int registerNumber = in.integral<int>();
    const auto raw = in.integral<quint16>();
    const QByteArrayView reply = in.rest();

    const RegisterCommand &read = segment ? RsdCommand : RpdCommand;
    const int allCount = segment ? SegmentRegisterCount : PatternRegisterCount;
    checkRegisterRead(read, reply, allCount, parseRegisterReadReply(read, reply, allCount));
    checkWriterRead(read, reply, parseWriterReadReply(read, reply));

    const int reg = registerNumber % 10000;
    const QList<quint16> words(segment ? segmentWordCount(reg) : patternWordCount(reg), raw);
    if (segment) {
        checkRequestShape(buildRsdRequest(1, pattern, segmentNo, reg), "RSD", 3, 0);
        checkRequestShape(buildWsdRequest(1, pattern, segmentNo, reg, words), "WSD", 3,
                          2 * words.size());
        FUZZ_CHECK(rsdReplyLength(reg) == read.replyLength(2 * words.size()));
    } else {
        checkRequestShape(buildRpdRequest(1, pattern, reg), "RPD", 2, 0);
        checkRequestShape(buildWpdRequest(1, pattern, reg, words), "WPD", 2, 2 * words.size());
        FUZZ_CHECK(rpdReplyLength(reg) == read.replyLength(2 * words.size()));
    }

    // Any register number a box may hold when a reply arrives: a number, which entered again
    // gives back the word.
    QString real =
        segment ? segmentRealText(registerNumber, raw) : patternRealText(registerNumber, raw);
    real.replace(u',', u'.');
    bool ok = false;
    const double shown = real.toDouble(&ok);
    FUZZ_CHECK(ok && std::isfinite(shown));
    const std::int32_t back = segment ? segmentRawFromEntry(registerNumber, shown)
                                      : patternRawFromEntry(registerNumber, shown);
    FUZZ_CHECK(back == raw);
    return 0;
}
