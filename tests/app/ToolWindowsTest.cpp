/*
 * Opens the tool windows without a main window and works them by keyboard: it walks the Tab order,
 * checks the accessible names and presses Escape, both idle and in the middle of a run. openTool
 * builds a window from the program's own tool table and hands it over to the test. The fake link
 * at index 0 is the window's port, and what was written to it shows whether the controller was
 * asked anything. Rows of test data name the tool and what is expected of it.
 */
#include "app/ToolWindows.h"
#include "Controls.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "windows/CommandWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Finds the tool by caption, makes its window with default settings and no parent, and returns it
// once active; the caller owns it. A missing tool or a window that does not become active ends the
// whole program.
std::unique_ptr<CommandWindow> openTool(const QString &caption)
{
    for (const ToolWindowEntry &entry : toolWindows()) {
        // An entry without a maker is passed over, as it has no window to open.
        if (caption == QLatin1String(entry.caption) && entry.make) {
            std::unique_ptr<CommandWindow> window(entry.make({}, nullptr));
            window->show();
            // Focus and key presses go by the active window, so the tests cannot start sooner.
            if (!QTest::qWaitForWindowActive(window.get()))
                qFatal("window %s not active", qPrintable(caption));
            return window;
        }
    }
    qFatal("no tool %s", qPrintable(caption));
}
} // namespace

// The tool windows for the keyboard and assistive technology: each control named by its
// caption, Tab from top to bottom, Escape that closes an idle window at once and a running one
// once its run has stopped, with nothing asked of the controller after the cancel.
class ToolWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void controlsAreNamedAndTabbedInOrder_data();
    void controlsAreNamedAndTabbedInOrder();
    // The same rows serve again; this test fetches only the tool and leaves the Tab order unused.
    void escapeClosesAnIdleWindow_data() { controlsAreNamedAndTabbedInOrder_data(); }
    void escapeClosesAnIdleWindow();
    void escapeCancelsTheRunThenCloses_data();
    void escapeCancelsTheRunThenCloses();
};

void ToolWindowsTest::controlsAreNamedAndTabbedInOrder_data()
{
    QTest::addColumn<QString>("tool");
    // The controls Tab reaches, top to bottom, each named by its caption.
    QTest::addColumn<QStringList>("tab");
    QTest::newRow("Backup") << "Backup"
                            << QStringList{"Run parameters", "User parameters", "Patterns",
                                           "Range",          "Segments",        "Texts",
                                           "File",           "Browse...",       "Start",
                                           "Close"};
    // Two buttons here show "Browse...", so the second has a longer object name to be found by.
    QTest::newRow("Compare") << "Compare" << QStringList{"File",        "Browse...",
                                                         "Second file", "Second file Browse...",
                                                         "Kind",        "Differences table",
                                                         "Compare",     "Close"};
    QTest::newRow("Restore") << "Restore"
                             << QStringList{"File", "Browse...", "Plan", "Check", "Close"};
}

void ToolWindowsTest::controlsAreNamedAndTabbedInOrder()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, tab);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<CommandWindow> window = openTool(tool);
    QCOMPARE(window->windowTitle(), tool);
    for (const QString &name : tab) {
        auto *control = child<QWidget>(*window, name);
        // The caption is worked out from the object name: one whose last word is "Browse..." shows
        // just that, so "Second file Browse..." gives "Browse...". Other names are the caption
        // itself.
        const QString caption = name.section(QLatin1Char(' '), -1) == QLatin1String("Browse...")
                                    ? QStringLiteral("Browse...")
                                    : name;
        // A selector's name is what it shows; its caption comes as its label.
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(control);
        QStringList labels;
        // Gathers the names of the labels tied to the control, for controls whose own name is
        // their content.
        for (const auto &[label, relation] : a11y->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        QVERIFY2(a11y->text(QAccessible::Name) == caption || labels.contains(caption),
                 qPrintable(name));
        // For a button the visible text has to match too, not just the name given to assistive
        // technology.
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            QCOMPARE(button->text(), caption);
    }
    // The buttons a run needs first are there too, disabled until then.
    QVERIFY(!child<QPushButton>(*window, "Cancel")->isEnabled());
    child<QWidget>(*window, tab.first())->setFocus();
    QStringList walked;
    // One step more than there are controls, to show that Tab comes round to the first again:
    // Restore's five names take six steps.
    for (int i = 0; i < tab.size() + 1; ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Noted before the key is sent, so the walk starts with the control focused above.
        walked << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(walked, tab + QStringList{tab.first()});
}

void ToolWindowsTest::escapeClosesAnIdleWindow()
{
    QFETCH(QString, tool);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<CommandWindow> window = openTool(tool);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    // Opening and closing an idle window asks nothing of the controller.
    QVERIFY(fakes.at(0)->written().isEmpty());
}

// The button that starts a run differs from tool to tool, so each row names it.
void ToolWindowsTest::escapeCancelsTheRunThenCloses_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("start");
    QTest::newRow("Backup") << "Backup"
                            << "Start";
    QTest::newRow("Compare") << "Compare"
                             << "Compare";
    QTest::newRow("Restore") << "Restore"
                             << "Check";
}

void ToolWindowsTest::escapeCancelsTheRunThenCloses()
{
    QFETCH(QString, tool);
    QFETCH(QString, start);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("backup.csv"));
    // A file to compare and restore: one user parameter of firmware 2.20.
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("kind,pattern,segment,register,name,raw,value\r\n"
              "meta,,,,firmware,,2.20\r\n"
              "rup,,,1,,1,\r\n");
    // Closed before the window reads it, so that the buffered lines are in the file.
    out.close();
    // Backup gets a file that does not exist yet, so a file left by the cancelled run would be
    // noticed below; the other two need one to read.
    const QString target = tool == QLatin1String("Backup") ? folder.filePath("new.csv") : file;
    const std::unique_ptr<CommandWindow> window = openTool(tool);
    child<QLineEdit>(*window, "File")->setText(target);
    child<QPushButton>(*window, start)->click();
    FakeSerialLink *port = fakes.at(0);
    // The run is under way once its first request is out. Escape before that would not test a
    // cancel on the line.
    QTRY_COMPARE(port->written().size(), 1);
    QVERIFY(port->lastWritten().contains("WHO"));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // The identification on the line is let finish.
    QVERIFY(window->isVisible());
    port->deliver("\x02"
                  "001WHO,OK,VQ742 TEMP/HUMI CONTROLLER F/W V2.20\x03\r\n");
    QTRY_VERIFY(!window->isVisible());
    // The closed window is only hidden and still owned here, so its status can be read.
    QVERIFY2(child<QLabel>(*window, "Status")->text().contains(QStringLiteral("interrupted")),
             qPrintable(child<QLabel>(*window, "Status")->text()));
    QTest::qWait(20);
    // The short wait before this lets a request sent after the cancel appear; the identification
    // must remain the only one.
    QCOMPARE(port->written().size(), 1);
    QVERIFY(!QFileInfo::exists(folder.filePath("new.csv")));
    QVERIFY(messages.texts().isEmpty());
}

QTEST_MAIN(ToolWindowsTest)
#include "ToolWindowsTest.moc"
