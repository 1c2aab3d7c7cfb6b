// Takes screenshots of the main window, of every command window, of every tool window and of
// the trend against a controller on COM1 in the given folder (normally the simulator), grids
// filled, the display captured, each tool run once over pattern 1 and the trend after a few
// polls.
// Usage: vq742-screenshots <folder with COM1> <output folder>
#include "app/Form1.h"
#include "app/TrendWindow.h"
#include "link/ProgramFolder.h"
#include "windows/GroupFrameStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {
constexpr const char *Commands[] = {"WHO", "RRP", "WRP", "RCV", "RCS", "RPD", "WPD",
                                    "RSD", "WSD", "RUP", "WUP", "RTD", "WTD"};

void waitFor(int ms, const std::function<bool()> &done = {})
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired() && !(done && done()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget &window, const QString &path)
{
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

void press(QWidget &window, const char *name)
{
    if (auto *button = window.findChild<QPushButton *>(QString::fromLatin1(name)))
        button->click();
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Drawn as the program draws it.
    GroupFrameStyle::installOverFusion();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 3) {
        std::fputs("usage: vq742-screenshots <folder with COM1> <output folder>\n", stderr);
        return 2;
    }
    ProgramFolder::setPath(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(out.path()))
        return 1;

    // A message would wait for a click that never comes: it is printed and closed.
    QTimer messages;
    QObject::connect(&messages, &QTimer::timeout, &app, [] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible()) {
                std::printf("message: %s\n", qPrintable(box->text()));
                box->done(QMessageBox::Ok);
            }
        }
    });
    messages.start(200);

    Form1 form;
    form.show();
    waitFor(300);
    auto *port = form.findChild<QComboBox *>(QStringLiteral("cmbPort"));
    port->setCurrentIndex(0);
    emit port->activated(0);
    form.findChild<QPushButton *>(QStringLiteral("cmdPortOpen"))->click();
    waitFor(1500);
    int failures = save(form, out.filePath(QStringLiteral("main.png"))) ? 0 : 1;

    for (const char *command : Commands) {
        // Polled, since a message shown while the window loads comes up first.
        QTimer whenUp;
        QObject::connect(&whenUp, &QTimer::timeout, &form, [&] {
            QWidget *window = QApplication::activeModalWidget();
            if (!window || qobject_cast<QMessageBox *>(window))
                return;
            whenUp.stop();
            waitFor(300);
            if (window->findChild<QTableView *>() ||
                window->findChild<QPushButton *>("cmdAllRead")) {
                press(*window, "cmdAllRead");
                waitFor(1500);
            } else if (auto *progress = window->findChild<QProgressBar *>()) {
                press(*window, "cmdRead");
                waitFor(20000, [progress] { return progress->value() >= 100; });
                waitFor(500);
            } else {
                // A writing window reads its first register.
                for (const char *box : {"Text2", "txtRegNo"})
                    if (auto *edit = window->findChild<QLineEdit *>(QString::fromLatin1(box));
                        edit && edit->text().isEmpty())
                        edit->setText(QStringLiteral("1"));
                if (auto *selector = window->findChild<QComboBox *>(QStringLiteral("cmbRegNo"))) {
                    selector->setCurrentIndex(0);
                    emit selector->activated(0);
                }
                press(*window, "cmdRead");
                waitFor(1500);
            }
            if (!save(*window, out.filePath(QString::fromLatin1(command) + ".png")))
                ++failures;
            // A grid wider than its window once more, scrolled to its last column: the name
            // columns stay in place.
            if (auto *grid = window->findChild<QTableView *>(QStringLiteral("MSFlexGrid1"));
                grid && grid->horizontalScrollBar()->maximum() > 0) {
                grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
                waitFor(100);
                if (!save(*window, out.filePath(QString::fromLatin1(command) + "-right.png")))
                    ++failures;
            }
            window->close();
        });
        whenUp.start(100);
        form.findChild<QPushButton *>(QStringLiteral("cmd") + QString::fromLatin1(command))
            ->click();
        waitFor(300);
    }
    // The tools, each on the backup the first one makes.
    const QString backupFile = QDir(QString::fromLocal8Bit(argv[1])).filePath("backup.csv");
    const std::pair<const char *, const char *> tools[] = {
        {"Backup", "Start"}, {"Compare", "Compare"}, {"Restore", "Check"}};
    for (const auto &[tool, start] : tools) {
        QTimer whenUp;
        QObject::connect(&whenUp, &QTimer::timeout, &form, [&] {
            QWidget *window = QApplication::activeModalWidget();
            if (!window || qobject_cast<QMessageBox *>(window))
                return;
            whenUp.stop();
            if (auto *range = window->findChild<QLineEdit *>(QStringLiteral("Range")))
                range->setText(QStringLiteral("1"));
            window->findChild<QLineEdit *>(QStringLiteral("File"))->setText(backupFile);
            press(*window, start);
            auto *status = window->findChild<QLabel *>(QStringLiteral("Status"));
            waitFor(20000, [status] { return !status->text().isEmpty(); });
            std::printf("%s: %s\n", tool, qPrintable(status->text()));
            if (!save(*window, out.filePath(QString::fromLatin1(tool) + ".png")))
                ++failures;
            window->close();
        });
        whenUp.start(100);
        form.findChild<QPushButton *>(QStringLiteral("cmd") + QString::fromLatin1(tool))->click();
        waitFor(300);
    }

    // The trend, after a few polls at its shortest interval, on the port the main window lets
    // go of.
    form.findChild<QPushButton *>(QStringLiteral("cmdPortOpen"))->click();
    waitFor(300);
    LinkSettings settings;
    settings.firmwareVersion = 2.2;
    TrendWindow trend(settings, &form);
    auto *interval = trend.findChild<QComboBox *>(QStringLiteral("cmbInterval"));
    interval->setCurrentIndex(0);
    trend.show();
    waitFor(6000);
    if (!save(trend, out.filePath(QStringLiteral("Trend.png"))))
        ++failures;
    trend.close();
    return failures == 0 ? 0 : 1;
}
