// One exchange on the in-memory port: requests of each kind, the line's bytes as chunks, new
// requests between them. Whatever arrives, what is held of a reply never passes its kind's
// ceiling, a request fails at most once, and a completed frame is a reply to the request.
//
// Control (8 bytes): kind, exact total (2), chunk size, request mask (4: bit i, a new request
// before chunk i); the rest is what the line delivers.
#include "FuzzInput.h"

#include "FakeSerialLink.h"

#include "link/Exchange.h"
#include "link/Frame.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static int argc = 1;
    static char name[] = "fuzz_exchange";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    setUp();
    FuzzInput in(data, size, 8);
    const int kind = in.byte() % 3;
    // Small totals, so that inputs of a few kilobytes reach and pass them.
    const qint32 total = 14 + in.integral<std::uint16_t>() % 4000;
    const qsizetype step = std::max<qsizetype>(1, in.byte());
    const auto requests = in.integral<std::uint32_t>();
    const QByteArrayView line = in.rest();

    FakeSerialLink port;
    port.setPortOpen(true);
    Exchange exchange(port);
    const qint64 ceiling = kind == 0 ? Exchange::IdentificationCeiling : total;
    const QByteArray request =
        kind == 0 ? buildRequestFrame(1, "WHO") : buildRequestFrame(1, kind == 1 ? "RCS" : "RTD");
    int failures = 0;
    QObject::connect(&exchange, &Exchange::timedOut, &exchange, [&] { ++failures; });
    int completed = 0;
    QObject::connect(&exchange, &Exchange::frameCompleted, &exchange, [&](const QByteArray &frame) {
        ++completed;
        FUZZ_CHECK(exchange.isOwnReply(frame));
        FUZZ_CHECK(frame.endsWith('\n'));
        if (kind == 1)
            FUZZ_CHECK(frame.size() == total);
        else
            FUZZ_CHECK(frame.size() <= ceiling);
    });
    const auto send = [&] {
        failures = 0;
        completed = 0;
        if (kind == 0)
            exchange.sendAssembled(request);
        else if (kind == 1)
            exchange.sendCounted(request, total);
        else
            exchange.sendStreamed(request, total);
    };
    send();
    int chunk = 0;
    for (qsizetype at = 0; at < line.size(); at += step, ++chunk) {
        if (chunk < 32 && (requests >> chunk) & 1)
            send();
        port.deliver(line.sliced(at, std::min(step, line.size() - at)).toByteArray());
        QCoreApplication::processEvents();
        // The ceiling holds for all that is kept, a frame left from an earlier request too.
        FUZZ_CHECK(exchange.assembler().frame().size() <= ceiling);
        FUZZ_CHECK(exchange.assembler().count() <= ceiling);
        FUZZ_CHECK(failures <= 1);
        FUZZ_CHECK(completed <= 1);
    }
    return 0;
}
