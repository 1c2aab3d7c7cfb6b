// The real command windows on the in-memory port: one window, one request, then the reply as
// chunks. Whatever arrives, nothing crashes and a Read Value shows a word or nothing.
//
// Control (12 bytes): window, firmware, button, chunk size, four box numbers (2 each); the
// rest is what the line delivers.
#include "FuzzInput.h"

#include "FakeSerialLink.h"

#include "app/CommandWindows.h"
#include "link/LinkSettings.h"
#include "link/ProgramFolder.h"
#include "windows/CommandWindow.h"
#include "windows/Messages.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <map>
#include <utility>

namespace {
const char *const Commands[] = {"WHO", "RRP", "WRP", "RCV", "RCS", "RPD", "WPD",
                                "RSD", "WSD", "RUP", "WUP", "RTD", "WTD"};
constexpr double Firmwares[] = {0.0, 1.6, 2.09, 2.2};

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_windows";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    // A capture goes to a folder of its own, and no message box ever waits for a click.
    static const QString folder = QDir::temp().filePath(
        QStringLiteral("vq742-fuzz-windows-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(folder);
    ProgramFolder::setPath(folder);
    Messages::setHandler([](QWidget *, const QString &) {});
}

bool isWord(const QString &text)
{
    if (text.isEmpty())
        return true;
    if (text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    return text.toInt() <= 65535 && (text.size() == 1 || text.front() != u'0');
}

void checkReadValues(QWidget &window, bool textWindow)
{
    for (QLabel *label : window.findChildren<QLabel *>()) {
        const QString name = label->objectName();
        const bool readValue = name == QLatin1String("lblReadValue") ||
                               name.startsWith(QLatin1String("lblAllReadValue"));
        if (readValue && !textWindow && !isWord(label->text())) {
            std::fprintf(stderr, "%s shows \"%s\"\n", qPrintable(name), qPrintable(label->text()));
            FUZZ_CHECK(isWord(label->text()));
        }
    }
    if (textWindow)
        return;
    if (auto *grid = window.findChild<QTableView *>(QStringLiteral("MSFlexGrid1"))) {
        const QAbstractItemModel *model = grid->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->index(0, c).data().toString() != QLatin1String("Read Value"))
                continue;
            for (int r = 1; r < model->rowCount(); ++r)
                FUZZ_CHECK(isWord(model->index(r, c).data().toString()));
        }
    }
}
} // namespace

// Fontconfig keeps caches to the end of the process; they are no leak of the windows.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    setUp();
    FuzzInput in(data, size, 12);
    const int which = in.byte() % std::size(Commands);
    LinkSettings settings;
    settings.firmwareVersion = Firmwares[in.byte() % std::size(Firmwares)];
    const std::uint8_t buttonChoice = in.byte();
    const int chunkSize = in.byte();
    int numbers[4];
    for (int &number : numbers)
        number = in.integral<std::uint16_t>() % 1200;
    const QByteArrayView line = in.rest();

    // Each window is made once per firmware and kept: what one input leaves in it (a frame
    // half assembled, a grid filled) is where the next one starts, as on a real line.
    static FakeSerialLinks *fakes = new FakeSerialLinks;
    static std::map<std::pair<int, double>, std::pair<CommandWindow *, FakeSerialLink *>> made;
    auto &[window, port] = made[{which, settings.firmwareVersion}];
    if (!window) {
        window = commandWindowMaker(QLatin1String(Commands[which]), settings, nullptr)();
        port = fakes->last();
    }
    // The fake port records every write and keeps on its line whatever a window that asked
    // nothing has not read: over a long run both grow with every input, which is no state of
    // the window's.
    port->forgetHistory();
    const QString letters = QLatin1String(Commands[which]);
    // Identification, monitor and text windows show texts, not words.
    const bool textWindow =
        !QStringList{"RRP", "WRP", "RPD", "WPD", "RSD", "WSD", "RUP", "WUP"}.contains(letters);

    // Boxes in a fixed order get small numbers, mostly valid ones; the text box a short text.
    QList<QLineEdit *> boxes = window->findChildren<QLineEdit *>();
    std::sort(boxes.begin(), boxes.end(),
              [](QLineEdit *a, QLineEdit *b) { return a->objectName() < b->objectName(); });
    for (int i = 0; i < boxes.size(); ++i) {
        const int number = numbers[i % 4] % (i % 2 == 0 ? 1200 : 30);
        if (textWindow && boxes[i]->objectName() == QLatin1String("txtWriteValue"))
            boxes[i]->setText(QStringLiteral("Text %1").arg(number));
        else
            boxes[i]->setText(QString::number(number));
    }

    QList<QPushButton *> buttons;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->objectName() != QLatin1String("cmdClose") && button->isEnabled())
            buttons << button;
    }
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton *a, QPushButton *b) { return a->objectName() < b->objectName(); });
    if (!buttons.isEmpty())
        buttons[buttonChoice % buttons.size()]->click();

    // The reply as chunks of one size, or whole; queued reads run between chunks.
    const qsizetype step = chunkSize == 0 ? std::max<qsizetype>(line.size(), 1) : chunkSize;
    for (qsizetype at = 0; at < line.size(); at += step) {
        port->deliver(line.sliced(at, std::min(step, line.size() - at)).toByteArray());
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    checkReadValues(*window, textWindow);
    return 0;
}
