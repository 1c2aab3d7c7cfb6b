/*
 * Feeds a ready-made display capture frame into a real frmRCS window over a fake serial link, in
 * pieces of several sizes, and takes the processor time of each run. Each round clears the earlier
 * result, clicks the read button and delivers the chunks, then times writing the same pixels to
 * the file. Timings collect per case and become table rows only after the last round. The per-byte
 * figures depend on the order in which the cases are listed.
 */
#include "CaptureBench.h"

#include "BenchTable.h"
#include "CaptureFrames.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "link/ProgramFolder.h"
#include "monitor/CaptureFile.h"
#include "monitor/DisplayCapture.h"
#include "monitor/frmRCS.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {
const QString Section = QStringLiteral("4. Display capture receive path, in process (CPU time)");

// Needs a size above 0, or the loop would not advance. The last piece holds what remains: 10 bytes
// cut by 4 give pieces of 4, 4 and 2.
QByteArrayList cut(const QByteArray &bytes, qsizetype size)
{
    QByteArrayList out;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        out << bytes.mid(at, size);
    return out;
}
} // namespace

void runCaptureBench(BenchTable &table, int repetitions)
{
    QTemporaryDir folder;
    ProgramFolder::setPath(folder.path());
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmRCS window(settings);
    window.show();
    QApplication::processEvents();
    auto *read = window.findChild<QPushButton *>(QStringLiteral("cmdRead"));
    auto *picture = window.findChild<QLabel *>(QStringLiteral("Picture1"));

    const QByteArray pixels = CaptureFrames::framingLookalikePixels();
    const QByteArray frame = CaptureFrames::frame(pixels);
    // Removes the picture and file of the run before, so that a picture found afterwards can only
    // come from this run.
    const auto startCapture = [&] {
        picture->clear();
        QFile::remove(captureFilePath());
        read->click();
    };
    const auto deliverAll = [&](const QByteArrayList &chunks) {
        for (const QByteArray &chunk : chunks)
            fakes.last()->deliver(chunk);
    };
    // Interleaved: the cases take their runs in turn.
    struct Case
    {
        QString name;
        QByteArrayList chunks;
        // False where the chunks stop short of the frame, so that no picture is expected.
        bool completes;
        std::vector<double> seconds;
    };
    const QByteArrayList singles = cut(frame, 1);
    std::vector<Case> cases = {
        {QStringLiteral("whole capture, 1-byte chunks"), singles, true, {}},
        {QStringLiteral("whole capture, 64-byte chunks"), cut(frame, 64), true, {}},
        {QStringLiteral("whole capture, 4096-byte chunks"), cut(frame, 4096), true, {}},
        {QStringLiteral("a quarter, 1-byte chunks"), singles.mid(0, singles.size() / 4), false, {}},
        {QStringLiteral("a half, 1-byte chunks"), singles.mid(0, singles.size() / 2), false, {}},
        {QStringLiteral("all but the last byte, 1-byte chunks"),
         singles.mid(0, singles.size() - 1),
         false,
         {}},
    };
    std::vector<double> fileSeconds;
    bool completed = true;
    for (int i = 0; i < repetitions; ++i) {
        for (Case &c : cases) {
            startCapture();
            const double start = cpuSeconds();
            deliverAll(c.chunks);
            c.seconds.push_back(cpuSeconds() - start);
            // Messages are not cleared between runs, so one raised by a partial case is noticed at
            // the next completing case. A single bad run fails the whole section.
            if (c.completes && (picture->pixmap().isNull() || !messages.texts().isEmpty()))
                completed = false;
        }
        const double start = cpuSeconds();
        writeCaptureFile(captureFilePath(), pixels);
        fileSeconds.push_back(cpuSeconds() - start);
    }
    // The temporary folder is deleted on return, so the program must stop pointing at it first.
    ProgramFolder::setPath({});
    if (!completed) {
        table.fail(Section, QStringLiteral("capture"), QStringLiteral("did not complete"));
        return;
    }
    const QString runs = QStringLiteral("%1 runs").arg(repetitions);
    for (const Case &c : cases)
        table.inform(Section, c.name, spread(c.seconds, ms), runs);
    table.inform(Section, QStringLiteral("file writing alone"), spread(fileSeconds, ms), runs);
    // Divides by the number of chunks, which equals the number of bytes only for cases cut into
    // single bytes.
    const auto perByte = [&](const Case &c) {
        std::vector<double> each;
        for (double seconds : c.seconds)
            each.push_back(seconds / double(c.chunks.size()));
        return each;
    };
    const std::vector<double> quarter = perByte(cases[3]);
    // The case without its last byte, which leaves the completing work, file and picture, out of
    // the growth figure.
    const std::vector<double> whole = perByte(cases[5]);
    table.inform(Section, QStringLiteral("per byte, a quarter / a half / whole (medians)"),
                 QStringLiteral("%1 / %2 / %3")
                     .arg(us(BenchStats::median(quarter)),
                          us(BenchStats::median(perByte(cases[4]))),
                          us(BenchStats::median(whole))));
    // If the cost of a byte rose in proportion to the bytes already received, this would be near
    // 4; a constant cost gives about 1.
    const double growth = BenchStats::median(whole) / BenchStats::median(quarter);
    table.add(Section, QStringLiteral("per-byte cost, whole / quarter"), plain(growth, 2),
              QStringLiteral("a quarter capture"), QStringLiteral("< 2 (flat)"), growth < 2.0);
    const std::vector<double> received = perByte(cases[0]);
    // A byte takes 86.8 us on the line, so the median must stay below 0.868 us. Case 0 completes
    // the capture, so file and picture are spread over its bytes.
    table.add(Section, QStringLiteral("CPU per received byte, 1-byte chunks"), spread(received, us),
              QStringLiteral("wire time of a byte at 115200: %1").arg(us(BenchWire::byteSeconds)),
              QStringLiteral("median < 1 % of it"),
              BenchStats::median(received) < 0.01 * BenchWire::byteSeconds);
}
