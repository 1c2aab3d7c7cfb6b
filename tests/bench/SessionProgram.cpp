// The program's main window as the program starts it, driven through a whole session: the
// port opened on the simulator, every command window opened once and closed, every grid read
// once whole (run, user and program parameters, segments, texts), then a display capture. It
// prints its peak resident memory after each of these stages.
// Usage: bench_session FOLDER PORT   (the simulator's link is FOLDER/COM<PORT>)
#include "PeakMemory.h"
#include "app/Form1.h"
#include "link/Exchange.h"
#include "link/ProgramFolder.h"
#include "monitor/CaptureFile.h"
#include "windows/GroupFrameStyle.h"
#include "windows/Messages.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {
// Clicks `button`, runs `steps` in the modal window it opens, then closes that window. The
// tests have the same helper; the session links nothing but the program's own libraries, so
// that the memory it measures is the program's.
bool inModalWindow(QAbstractButton *button, const std::function<void(QWidget &)> &steps)
{
    bool ran = false;
    QTimer whenUp;
    whenUp.setSingleShot(true);
    QObject::connect(&whenUp, &QTimer::timeout, button, [&] {
        QWidget *window = QApplication::activeModalWidget();
        if (!window)
            return;
        ran = true;
        steps(*window);
        window->close();
    });
    whenUp.start(0);
    button->click();
    return ran;
}

void waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QTimer tick;
    tick.start(50);
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The texts of the grid's last row: what a whole read changes last.
QStringList lastRow(const QTableView *grid)
{
    QStringList texts;
    const QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model || model->rowCount() == 0)
        return texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->index(model->rowCount() - 1, column).data().toString();
    return texts;
}

// Presses "All Read" in `window` and waits for the reply; true once the reply is in and, in a
// window with a grid, its last row shows it.
bool readAll(QWidget &window)
{
    auto *button = window.findChild<QPushButton *>(QStringLiteral("cmdAllRead"));
    auto *exchange = window.findChild<Exchange *>();
    if (!button || !exchange)
        return false;
    const auto *grid = window.findChild<QTableView *>();
    const QStringList before = lastRow(grid);
    button->click();
    if (!exchange->responseTimer().isActive())
        return false;
    waitFor([exchange] { return !exchange->responseTimer().isActive(); }, 10000);
    QApplication::processEvents();
    return !exchange->responseTimer().isActive() && (!grid || lastRow(grid) != before);
}

int messageCount = 0;
} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_session FOLDER PORT\n");
        return 2;
    }
    QApplication app(argc, argv);
    // Drawn as the program draws it.
    GroupFrameStyle::installOverFusion();
    ProgramFolder::setPath(QString::fromLocal8Bit(argv[1]));
    // No message box may wait for a click: a window's message (a name list missing from the
    // scratch folder, say) goes to the log.
    Messages::setHandler([](QWidget *, const QString &text) {
        ++messageCount;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });
    const QString port = QStringLiteral("COM") + QString::fromLocal8Bit(argv[2]);

    Form1 form;
    form.show();
    QApplication::processEvents();
    std::printf("started VmHWM %lld\n", peakResidentKiB());
    auto *ports = form.findChild<QComboBox *>(QStringLiteral("cmbPort"));
    const int index = ports ? ports->findText(port) : -1;
    if (index < 0) {
        std::fprintf(stderr, "no %s\n", qPrintable(port));
        return 1;
    }
    ports->setCurrentIndex(index);
    emit ports->activated(index);
    form.findChild<QPushButton *>(QStringLiteral("cmdPortOpen"))->click();
    auto *firmware = form.findChild<QLabel *>(QStringLiteral("lblFW_Ver"));
    waitFor([firmware] { return firmware && !firmware->text().isEmpty(); }, 3000);

    const char *commands[] = {"WHO", "RCV", "RCS", "RRP", "WRP", "RUP", "WUP",
                              "RPD", "WPD", "RSD", "WSD", "RTD", "WTD"};
    int opened = 0;
    for (const char *command : commands) {
        auto *button =
            form.findChild<QPushButton *>(QStringLiteral("cmd") + QString::fromLatin1(command));
        if (button && button->isEnabled() &&
            inModalWindow(button, [](QWidget &) { QApplication::processEvents(); }))
            ++opened;
    }
    std::printf("windows %d VmHWM %lld\n", opened, peakResidentKiB());

    int grids = 0;
    const int messagesBefore = messageCount;
    for (const char *command : {"RRP", "RUP", "RPD", "RSD", "RTD"}) {
        auto *button =
            form.findChild<QPushButton *>(QStringLiteral("cmd") + QString::fromLatin1(command));
        bool read = false;
        if (button && button->isEnabled())
            inModalWindow(button, [&read](QWidget &w) { read = readAll(w); });
        if (!read)
            std::fprintf(stderr, "%s: all registers not read\n", command);
        grids += read ? 1 : 0;
    }
    std::printf("grids %d VmHWM %lld\n", grids, peakResidentKiB());

    bool captured = false;
    inModalWindow(form.findChild<QPushButton *>(QStringLiteral("cmdRCS")), [&](QWidget &w) {
        w.findChild<QPushButton *>(QStringLiteral("cmdRead"))->click();
        auto *picture = w.findChild<QLabel *>(QStringLiteral("Picture1"));
        waitFor([picture] { return picture && !picture->pixmap().isNull(); }, 10000);
        captured = picture && !picture->pixmap().isNull();
        QApplication::processEvents();
    });
    std::printf("capture %d VmHWM %lld\n", captured ? 1 : 0, peakResidentKiB());
    std::fflush(stdout);
    return captured && grids == 5 && messageCount == messagesBefore ? 0 : 1;
}
