// The text readers: the one-text reply, the field codec, and the all-text assembler fed the
// reply split at chosen points, whose rows must always be what a full parse of everything held
// since the reply began gives.
//
// Control (12 bytes): page choice, cut count, ten cut points; the rest is the reply.
#include "FuzzInput.h"

#include "link/AnsiText.h"
#include "textdata/TextDataFrames.h"
#include "textdata/TextField.h"
#include "textdata/TextReplyAssembler.h"

#include <QMap>

#include <algorithm>

namespace {
constexpr int Pages[] = {1252, 949, 932, 936, 950, 1250, 1251, 874};

// Every complete group of 29 bytes from byte 16 before the three trailer bytes, decoded.
QMap<int, QString> fullParse(const QByteArray &buffer, int page)
{
    QMap<int, QString> rows;
    for (qsizetype at = 16, row = 1; at + 29 + 3 <= buffer.size(); at += 29, ++row)
        rows.insert(int(row), decodeTextField(*TextField::fromBytes(buffer.sliced(at, 29)), page));
    return rows;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 12);
    const int page = Pages[in.byte() % std::size(Pages)];
    const int cutCount = in.byte() % 11;
    const QByteArrayView reply = in.rest();
    const qsizetype n = reply.size();

    // One text: bytes 16 to 44, whatever they are; shown without its zero characters.
    const std::optional<TextField> one = rtdOneText(reply);
    FUZZ_CHECK(one.has_value() == (n >= 45));
    if (one) {
        FUZZ_CHECK(one->bytes() == reply.sliced(16, 29));
        const QString text = decodeTextField(*one, page);
        const QString shown = textForDisplay(text);
        FUZZ_CHECK(!shown.contains(QChar(0)));
        FUZZ_CHECK(shown.size() == text.size() - text.count(QChar(0)));
        // What the writer makes of a shown text: refused, or at most 29 bytes, zero-filled.
        const EncodedText encoded = encodeTextField(shown, page);
        if (encoded.field) {
            FUZZ_CHECK(encoded.fitsCodePage && encoded.byteCount <= 29);
            const QByteArrayView bytes = encoded.field->bytes();
            FUZZ_CHECK(std::all_of(bytes.begin() + encoded.byteCount, bytes.end(),
                                   [](char c) { return c == 0; }));
        } else {
            FUZZ_CHECK(!encoded.fitsCodePage || encoded.byteCount > 29);
        }
    }
    FUZZ_CHECK(isRtdReply(reply) == (n >= 7 && reply.sliced(4, 3) == QByteArrayView("RTD")));

    // The same bytes as chunks: cuts at chosen points, in order.
    QList<qsizetype> cuts;
    for (int i = 0; i < 10; ++i) {
        const std::uint8_t b = in.byte();
        if (i < cutCount && n > 0)
            cuts << (qsizetype(b) * 7 + i) % (n + 1);
    }
    cuts << 0 << n;
    std::sort(cuts.begin(), cuts.end());

    TextReplyAssembler assembler;
    assembler.start();
    QByteArray model;
    bool begun = false;
    qint64 counted = 0;
    QMap<int, QString> handed;
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        const QByteArrayView chunk = reply.sliced(cuts[i], cuts[i + 1] - cuts[i]);
        const QList<TextReplyAssembler::Row> rows = assembler.take(chunk);
        if (chunk.isEmpty()) {
            FUZZ_CHECK(rows.isEmpty());
            continue;
        }
        const bool endsInLf = chunk.back() == '\n';
        if (chunk.front() == '\x02' && counted == 0) {
            model = chunk.toByteArray();
            handed.clear();
            begun = true;
            counted += chunk.size();
        } else {
            model.append(chunk);
            if (endsInLf)
                counted += chunk.size();
        }
        FUZZ_CHECK(assembler.buffer() == model);
        FUZZ_CHECK(assembler.receivedBytes() == counted);
        for (const TextReplyAssembler::Row &row : rows) {
            // Each row once, in order.
            FUZZ_CHECK(!handed.contains(row.row));
            FUZZ_CHECK(handed.isEmpty() || row.row == handed.lastKey() + 1);
            handed.insert(row.row, row.text);
        }
        if (!endsInLf)
            FUZZ_CHECK(rows.isEmpty());
        else
            // The assembler decodes in the PC's page.
            FUZZ_CHECK(handed == fullParse(model, AnsiText::codePage()));
        FUZZ_CHECK(assembler.isComplete() ==
                   (begun && model.size() >= 19 && (model.size() - 19) % 29 == 0 &&
                    model.endsWith("\x03\r\n")));
    }
    return 0;
}
