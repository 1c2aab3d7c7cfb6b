// Feeds a byte stream to ReplyAssembler whole and cut into chunks, and checks every step
// against a small model of the assembly rules written from their statement.
//
// Control (16 bytes): flags (bit 0 counted, bit 1 exact total, bit 2 total near the stream
// length), total offset (signed), total (int32), cut count, four cuts of 16 bits each (low
// 15 bits the position, top bit: a new request before that chunk), one spare byte.
#include "FuzzInput.h"

#include "link/ReplyAssembler.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {
using Variant = ReplyAssembler::Variant;

struct Model
{
    Variant variant = Variant::Plain;
    std::optional<qint32> exactTotal;
    std::string frame;
    long long count = 0;
    // Plain: the frame has ended at an LF and takes nothing more until a new STX.
    bool ended = false;

    void expect(Variant v, std::optional<qint32> total)
    {
        variant = v;
        exactTotal = total;
        count = 0;
    }

    bool take(const std::string &chunk)
    {
        const bool stx = !chunk.empty() && chunk.front() == '\x02';
        if (variant == Variant::Plain) {
            if (stx) {
                frame.clear();
                ended = false;
            }
            // What follows a whole frame without a new STX is not kept: the frame is never
            // longer than it was at its LF.
            if (ended)
                return false;
            // Bytes up to and with the first LF belong to the frame; the rest never do.
            const std::size_t lf = chunk.find('\n');
            frame += chunk.substr(0, lf == std::string::npos ? chunk.size() : lf + 1);
            ended = lf != std::string::npos;
            return ended;
        }
        if (stx && count == 0)
            frame = chunk;
        else
            frame += chunk;
        count = std::min<long long>(count + static_cast<long long>(chunk.size()), INT32_MAX);
        const bool endsWithLf = !chunk.empty() && chunk.back() == '\n';
        return endsWithLf && (!exactTotal || count == *exactTotal);
    }
};

struct Chunk
{
    qsizetype from;
    qsizetype to;
    bool newRequest;
};

void compare(const ReplyAssembler &assembler, const Model &model)
{
    FUZZ_CHECK(std::string(assembler.frame().constData(), assembler.frame().size()) == model.frame);
    if (model.variant == Variant::Counted)
        FUZZ_CHECK(assembler.count() == model.count);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 16);
    const std::uint8_t flags = in.byte();
    const auto totalOffset = static_cast<std::int8_t>(in.byte());
    // Large enough to cover every real reply, small enough not to reserve gigabytes.
    const qint32 anyTotal = in.integral<qint32>() % (1 << 20);
    const int cutCount = in.byte() % 5;
    const QByteArrayView stream = in.rest();

    const Variant variant = (flags & 1) ? Variant::Counted : Variant::Plain;
    std::optional<qint32> total;
    if (flags & 2)
        total = (flags & 4) ? qint32(stream.size()) + totalOffset : anyTotal;

    std::vector<std::pair<qsizetype, bool>> cuts;
    for (int i = 0; i < 4; ++i) {
        const auto cut = in.integral<std::uint16_t>();
        if (i < cutCount)
            cuts.emplace_back((cut & 0x7FFF) % (stream.size() + 1), (cut & 0x8000) != 0);
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<Chunk> chunks;
    qsizetype from = 0;
    bool newRequest = false;
    for (const auto &[at, restart] : cuts) {
        chunks.push_back({from, at, newRequest});
        from = at;
        newRequest = restart;
    }
    chunks.push_back({from, stream.size(), newRequest});

    // Whole: one chunk, completed at once when it ends in LF and meets the total.
    {
        ReplyAssembler assembler;
        Model model;
        assembler.expect(variant, total);
        model.expect(variant, total);
        const bool complete = assembler.take(stream);
        FUZZ_CHECK(complete == model.take(std::string(stream.data(), stream.size())));
        compare(assembler, model);
        if (variant == Variant::Counted)
            FUZZ_CHECK(assembler.frame() == stream);
    }

    // Cut: the same rules chunk by chunk, with new requests where the control asks for them.
    ReplyAssembler assembler;
    Model model;
    assembler.expect(variant, total);
    model.expect(variant, total);
    bool restarted = false;
    for (const Chunk &chunk : chunks) {
        if (chunk.newRequest) {
            assembler.expect(variant, total);
            model.expect(variant, total);
            restarted = true;
        }
        const QByteArrayView bytes = stream.sliced(chunk.from, chunk.to - chunk.from);
        const bool complete = assembler.take(bytes);
        FUZZ_CHECK(complete == model.take(std::string(bytes.data(), bytes.size())));
        compare(assembler, model);
    }
    // With one request, the counted variant keeps every byte, however the stream was cut.
    if (variant == Variant::Counted && !restarted) {
        FUZZ_CHECK(assembler.frame() == stream);
        FUZZ_CHECK(assembler.count() == stream.size());
    }
    // The plain variant holds the stream from the last chunk that began with STX, but for
    // what stood behind the first LF in the chunk that brought it.
    if (variant == Variant::Plain) {
        qsizetype start = 0;
        for (const Chunk &chunk : chunks) {
            if (chunk.to > chunk.from && stream[chunk.from] == '\x02')
                start = chunk.from;
        }
        const QByteArrayView held = stream.sliced(start);
        FUZZ_CHECK(QByteArrayView(assembler.frame()).size() <= held.size());
        FUZZ_CHECK(held.startsWith(assembler.frame().first(std::min<qsizetype>(
            assembler.frame().size(), std::max<qsizetype>(0, held.indexOf('\n') + 1)))));
    }
    return 0;
}
