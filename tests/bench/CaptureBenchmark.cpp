// CPU time of the display capture's receive path and of writing its file; not part of ./test.
// Run: build-xxx/bench_capture [repetitions]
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

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {
// The process's CPU time.
double cpuSeconds()
{
    // Processor time rather than wall time, so waiting adds nothing; the division turns clock
    // ticks into seconds.
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// The median CPU time of `run` over `repetitions`; `prepare` runs untimed before each.
double medianSeconds(int repetitions, const std::function<void()> &prepare,
                     const std::function<void()> &run)
{
    // Needs at least one repetition, as the middle element is read without a check; main sees to
    // that.
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        prepare();
        const double start = cpuSeconds();
        run();
        times.push_back(cpuSeconds() - start);
    }
    std::sort(times.begin(), times.end());
    // For an even count this is the upper of the two middle values: of 4 sorted times it takes
    // index 2, the third smallest.
    return times[times.size() / 2];
}

// Since mid() stops at the end of the data, the last piece may be shorter than the others. A size
// of 0 would never end the loop.
QByteArrayList cut(const QByteArray &bytes, qsizetype size)
{
    QByteArrayList out;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        out << bytes.mid(at, size);
    return out;
}
} // namespace

int main(int argc, char **argv)
{
    // Has to happen before QApplication is constructed, which is when Qt chooses its platform
    // plugin. A value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is no number, which is raised to 1 so that there is a time to
    // take the median of.
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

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
    // Serves as the untimed preparation: with the old picture gone, the check after the runs
    // speaks for the last run and not for an earlier one.
    const auto startCapture = [&] {
        picture->clear();
        QFile::remove(captureFilePath());
        read->click();
    };
    const auto deliverAll = [&](const QByteArrayList &chunks) {
        for (const QByteArray &chunk : chunks)
            fakes.last()->deliver(chunk);
    };

    std::printf("Display capture, %d bytes, median CPU time of %d runs\n\n",
                int(DisplayCapture::ReplyLength), repetitions);
    std::printf("Whole receive path (assembly, progress, file, picture):\n");
    for (const qsizetype size : {qsizetype(1), qsizetype(64), qsizetype(4096)}) {
        const QByteArrayList chunks = cut(frame, size);
        const double s = medianSeconds(repetitions, startCapture, [&] { deliverAll(chunks); });
        // The picture shows how the last run ended, while the recorded messages cover the runs of
        // the earlier sizes too.
        if (picture->pixmap().isNull() || !messages.texts().isEmpty()) {
            std::printf("  the capture did not complete\n");
            return 1;
        }
        // The casts make the arguments match %lld whatever type qsizetype is on the platform.
        std::printf("  chunks of %5lld bytes: %8.2f ms  (%lld chunks)\n", qint64(size), s * 1e3,
                    qint64(chunks.size()));
    }

    const QString path = captureFilePath();
    // Runs four times as often as the receive cases, with nothing to prepare.
    const double file = medianSeconds(
        repetitions * 4, [] {}, [&] { writeCaptureFile(path, pixels); });
    std::printf("\nFile writing alone: %.2f ms\n", file * 1e3);

    std::printf("\nCost per byte in 1-byte chunks (must not grow with the bytes received):\n");
    const QByteArrayList singles = cut(frame, 1);
    const struct
    {
        const char *name;
        // How many single-byte chunks to deliver. The largest part stops one byte short, so that
        // completing the capture does not count as receiving.
        qsizetype bytes;
    } parts[] = {{"quarter", singles.size() / 4},
                 {"half", singles.size() / 2},
                 {"all but the last byte", singles.size() - 1}};
    // Kept in the order of the parts, since the growth below divides the last entry by the first.
    std::vector<double> perByte;
    for (const auto &part : parts) {
        const QByteArrayList chunks = singles.mid(0, part.bytes);
        const double s = medianSeconds(repetitions, startCapture, [&] { deliverAll(chunks); });
        perByte.push_back(s / double(part.bytes));
        std::printf("  %-22s %6lld bytes: %8.2f ms, %6.3f us per byte\n", part.name,
                    qint64(part.bytes), s * 1e3, perByte.back() * 1e6);
    }
    // Completion is timed apart: the bytes before it are delivered in the untimed preparation, and
    // the timed step hands over just the final one.
    const QByteArrayList last{singles.last()};
    const double completion = medianSeconds(
        repetitions,
        [&] {
            startCapture();
            deliverAll(singles.mid(0, singles.size() - 1));
        },
        [&] { deliverAll(last); });
    std::printf("  the last byte (completion: file and picture): %.2f ms\n", completion * 1e3);

    // With 0.10 us per byte for the quarter and 0.13 us for the longest part the growth is 1.3,
    // which passes. A cost per byte proportional to the bytes received would come out near 4.
    const double growth = perByte.back() / perByte.front();
    const bool linear = growth < 2.0;
    std::printf("\nPer-byte cost, whole / quarter: %.2f (%s)\n", growth,
                linear ? "linear" : "GROWS: the receive path is not linear");
    // Detaches the program from the temporary folder before that is deleted at the end of main.
    ProgramFolder::setPath({});
    // The exit code carries the verdict, so a script can tell growth from a flat cost without
    // reading the output.
    return linear ? 0 : 1;
}
