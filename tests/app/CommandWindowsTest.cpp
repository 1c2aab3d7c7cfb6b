/*
 * Opens command windows over fake serial links and checks them through the accessibility
 * interface, simulated keys and clicks, and screen geometry. Most tests run once per row of a
 * shared table, which gives each command its captions, sample entries, the button behind each box
 * and the Tab order; the grid tests use a shorter list of commands. A test sets up the fake links
 * and the message recorder first, opens its window, acts on it, and then reads back what was
 * shown, focused or written to the port. Three tests start from the main window instead.
 */
#include "app/CommandWindows.h"
#include "Controls.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "app/Form1.h"
#include "windows/CommandWindow.h"
#include "windows/RegisterWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <memory>

// Every command window, as a screen reader, a keyboard user and a small screen meet it.
class CommandWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slot ending in _data first and then runs the test of that name once per
    // row. Forwarding to windows() lets several tests share one table, so a row added there is run
    // by each of them.
    void captionsReachAssistiveTechnology_data() { windows(); }
    void captionsReachAssistiveTechnology();
    void gridCellsAndHeadersAreReadable_data();
    void gridCellsAndHeadersAreReadable();
    // The three grid tests share one list of commands through this forwarding.
    void gridCopiesTheSelectedRowsWithHeadings_data() { gridCellsAndHeadersAreReadable_data(); }
    void gridCopiesTheSelectedRowsWithHeadings();
    void gridNameColumnsStayWhenValuesScroll_data() { gridCellsAndHeadersAreReadable_data(); }
    void gridNameColumnsStayWhenValuesScroll();
    void enterPressesOnlyItsFramesButton_data() { windows(); }
    void enterPressesOnlyItsFramesButton();
    void returnOrSpacePressesTheFocusedButton_data() { windows(); }
    void returnOrSpacePressesTheFocusedButton();
    void opensWithTheFocusOnItsFirstControl_data() { windows(); }
    void opensWithTheFocusOnItsFirstControl();
    void tabFollowsTheWindow_data() { windows(); }
    void tabFollowsTheWindow();
    void escapeClosesAndGivesThePortBack_data() { windows(); }
    void escapeClosesAndGivesThePortBack();
    void mainWindowFitsTheScreenAndScrolls();
    void opensCentredWithinTheScreen_data() { windows(); }
    void opensCentredWithinTheScreen();

private:
    static void windows();
    // Returns the window only once it is active, because the focus and key tests depend on that.
    // The caller owns it. A window that never becomes active ends the whole run with qFatal, since
    // QVERIFY returns without a value and cannot be used in a function that must return one.
    static std::unique_ptr<CommandWindow> open(const QString &command, QWidget *parent = nullptr)
    {
        std::unique_ptr<CommandWindow> window(commandWindowMaker(command, {}, parent)());
        window->show();
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("window %s not active", qPrintable(command));
        return window;
    }
    // "name=text" pairs, the text taking what follows the first "=".
    static QList<std::pair<QString, QString>> pairs(const QStringList &list)
    {
        QList<std::pair<QString, QString>> result;
        for (const QString &item : list) {
            // In "cmdRead=Read" the first "=" is at 7, which gives "cmdRead" and "Read". A later
            // "=" stays in the text.
            const qsizetype at = item.indexOf(u'=');
            result.append({item.left(at), item.mid(at + 1)});
        }
        return result;
    }
    // Replaces the text of each named control, trying the name as a combo box first and as a line
    // edit otherwise. An empty list changes nothing, so tests can call it for windows without
    // entry boxes.
    static void fill(QWidget &window, const QStringList &texts)
    {
        for (const auto &[name, text] : pairs(texts)) {
            if (auto *combo = window.findChild<QComboBox *>(name))
                combo->setEditText(text);
            else
                child<QLineEdit>(window, name)->setText(text);
        }
    }
};

// Adds one row per command, thirteen in all. Values are streamed in the order of the columns, and
// the four columns after the command share one type, so two lists in the wrong order still build
// and show up only as failing tests. A test fetches by name just the columns it needs.
void CommandWindowsTest::windows()
{
    // captions: "control=caption"; fills: valid entries; enter: "box=button it presses";
    // tab: the visual order, top to bottom, left to right.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("fills");
    QTest::addColumn<QStringList>("enter");
    QTest::addColumn<QStringList>("tab");
    // Both buttons are expected in every window, so each row's captions begin with this pair.
    const QStringList readClose = {"cmdRead=Read", "cmdClose=Close"};
    // Without entry boxes the fills and enter lists stay empty. The Enter test then skips its
    // comparison of box and button, and checks only that Enter elsewhere presses nothing.
    QTest::newRow("WHO") << "WHO" << readClose + QStringList{"lblReadValue=Read Value"}
                         << QStringList{} << QStringList{} << QStringList{"cmdRead", "cmdClose"};
    QTest::newRow("RCV") << "RCV"
                         << readClose + QStringList{"lblReadValue_0=T.SV Read Value",
                                                    "lblRealValue_0=T.SV Real Value",
                                                    "lblRealValue_1=T.PV Real Value",
                                                    "lblUSDW_0=USDW Temp. U"}
                         << QStringList{} << QStringList{} << QStringList{"cmdRead", "cmdClose"};
    // A progress bar and a picture take the place of value labels here, which is why the caption
    // test lets this command alone have no value field.
    QTest::newRow("RCS") << "RCS"
                         << readClose + QStringList{"ProgressBar1=Capture progress",
                                                    "Picture1=Controller display"}
                         << QStringList{} << QStringList{} << QStringList{"cmdRead", "cmdClose"};
    const QStringList runParamOne = {"cmbRegNo=RegNo", "lblDescription=Description",
                                     "lblReadValue=Read Value", "lblRealValue=Real Value"};
    QTest::newRow("RRP") << "RRP"
                         << readClose + runParamOne +
                                QStringList{"cmdAllRead=All Read",
                                            "lblAllReadValue10=Run_T_SV Read Value",
                                            "lblAllRealValue10=Run_T_SV Real Value"}
                         << QStringList{"cmbRegNo=3"} << QStringList{"cmbRegNo=cmdRead"}
                         << QStringList{"cmbRegNo", "cmdRead", "cmdAllRead", "cmdClose"};
    // Two boxes lead to two different buttons: Enter in the register selector must read, and Enter
    // in the value box must write. A single default button for the window could not satisfy both.
    QTest::newRow("WRP") << "WRP"
                         << readClose + runParamOne +
                                QStringList{"cmdWrite=Write", "txtWriteValue=Write Value"}
                         << QStringList{"cmbRegNo=3", "txtWriteValue=12"}
                         << QStringList{"cmbRegNo=cmdRead", "txtWriteValue=cmdWrite"}
                         << QStringList{"cmbRegNo", "cmdRead", "cmdWrite", "txtWriteValue",
                                        "cmdClose"};

    const QStringList oneRead = {"Label6=Read Value", "Label7=Real Value"};
    const QStringList allRead = {"cmdAllRead=All Read", "MSFlexGrid1=All Read"};
    // "Close" comes second in this window's Tab order, between the two boxes; every other row ends
    // with it.
    QTest::newRow("RPD")
        << "RPD" << readClose + oneRead + allRead + QStringList{"Text3=PTN No.", "Text2=REG No."}
        << QStringList{"Text3=2", "Text2=4"} << QStringList{"Text3=cmdRead", "Text2=cmdRead"}
        << QStringList{"Text3", "cmdClose", "Text2", "cmdRead", "cmdAllRead", "MSFlexGrid1"};
    QTest::newRow("WPD") << "WPD"
                         << readClose + oneRead +
                                QStringList{"Text3=PtnNo", "Text2=RegNo", "cmdWrite=Write",
                                            "Text4=Write Value"}
                         << QStringList{"Text3=2", "Text2=4", "Text4=5"}
                         << QStringList{"Text3=cmdRead", "Text2=cmdRead", "Text4=cmdWrite"}
                         << QStringList{"Text3",    "Text2", "cmdRead",
                                        "cmdWrite", "Text4", "cmdClose"};
    QTest::newRow("RSD") << "RSD"
                         << readClose + oneRead + allRead +
                                QStringList{"Text3=PtnNo", "Text4=SegNo", "Text2=RegNo"}
                         << QStringList{"Text3=2", "Text4=3", "Text2=4"}
                         << QStringList{"Text3=cmdRead", "Text4=cmdRead", "Text2=cmdRead"}
                         << QStringList{"Text3",      "Text4",       "Text2",   "cmdRead",
                                        "cmdAllRead", "MSFlexGrid1", "cmdClose"};
    // Text4 is captioned SegNo here but Write Value in the WPD row, so control names cannot be
    // carried from one row to another without checking their captions. The value to write goes in
    // Text5.
    QTest::newRow("WSD") << "WSD"
                         << readClose + oneRead +
                                QStringList{"Text3=PtnNo", "Text4=SegNo", "Text2=RegNo",
                                            "cmdWrite=Write", "Text5=Write Value"}
                         << QStringList{"Text3=2", "Text4=3", "Text2=4", "Text5=5"}
                         << QStringList{"Text3=cmdRead", "Text4=cmdRead", "Text2=cmdRead",
                                        "Text5=cmdWrite"}
                         << QStringList{"Text3",    "Text4", "Text2",   "cmdRead",
                                        "cmdWrite", "Text5", "cmdClose"};
    const QStringList userOne = {"txtRegNo=RegNo", "lblReadValue=Read Value"};
    QTest::newRow("RUP") << "RUP"
                         << readClose + userOne + allRead + QStringList{"lblRealValue=Real Value"}
                         << QStringList{"txtRegNo=7"} << QStringList{"txtRegNo=cmdRead"}
                         << QStringList{"txtRegNo", "cmdRead", "cmdAllRead", "MSFlexGrid1",
                                        "cmdClose"};
    QTest::newRow("WUP") << "WUP"
                         << readClose + userOne +
                                QStringList{"lblRealValue=Real Value", "cmdWrite=Write",
                                            "txtWriteValue=Write Value"}
                         << QStringList{"txtRegNo=7", "txtWriteValue=1"}
                         << QStringList{"txtRegNo=cmdRead", "txtWriteValue=cmdWrite"}
                         << QStringList{"txtRegNo", "cmdRead", "cmdWrite", "txtWriteValue",
                                        "cmdClose"};
    // This row and the next name no lblRealValue, unlike the RUP and WUP rows, so that caption is
    // kept out of the shared userOne list.
    QTest::newRow("RTD") << "RTD" << readClose + userOne + allRead << QStringList{"txtRegNo=2"}
                         << QStringList{"txtRegNo=cmdRead"}
                         << QStringList{"txtRegNo", "cmdRead", "cmdAllRead", "MSFlexGrid1",
                                        "cmdClose"};
    // The value written here is text, where the other write rows use numbers.
    QTest::newRow("WTD") << "WTD"
                         << readClose + userOne +
                                QStringList{"cmdWrite=Write", "txtWriteValue=Write Value"}
                         << QStringList{"txtRegNo=2", "txtWriteValue=OVEN"}
                         << QStringList{"txtRegNo=cmdRead", "txtWriteValue=cmdWrite"}
                         << QStringList{"txtRegNo", "cmdRead", "cmdWrite", "txtWriteValue",
                                        "cmdClose"};
}

// Works in three passes: the captions listed for the command, then every label marked as a value
// field, then the visible line edits. The later passes overwrite what the controls show, so the
// captions have to be checked first.
void CommandWindowsTest::captionsReachAssistiveTechnology()
{
    QFETCH(QString, command);
    QFETCH(QStringList, captions);
    // Locals are destroyed in reverse order, so the links and the recorder, declared before the
    // window, outlive it.
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<CommandWindow> window = open(command);

    for (const auto &[name, caption] : pairs(captions)) {
        auto *control = child<QWidget>(*window, name);
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(a11y, qPrintable(name));
        QStringList labels;
        // Collects the names of the labels tied to this control. A button carries its caption as
        // its own name, while a box usually gets it from a label beside it, so the check below
        // accepts either.
        for (const auto &[label, relation] : a11y->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        QVERIFY2(
            a11y->text(QAccessible::Name) == caption || labels.contains(caption),
            qPrintable(QStringLiteral("%1: name '%2', labels '%3', caption '%4'")
                           .arg(name, a11y->text(QAccessible::Name), labels.join(u'|'), caption)));
        // A related label is not enough for a button: its accessible name must also be the text it
        // shows, so that what is heard and what is seen agree.
        if (auto *button = qobject_cast<QPushButton *>(control))
            QCOMPARE(a11y->text(QAccessible::Name), button->text());
    }

    // Whatever a value field shows is its value, and never stands in for its caption.
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    // Counts the value fields found, so that a window in which the marking property is lost cannot
    // pass just because the loop had nothing to check.
    int fields = 0;
    for (QLabel *label : labels) {
        if (!label->property("vq742ValueField").toBool())
            continue;
        ++fields;
        // The object name makes the text differ from label to label, and the digits in front make
        // it unlike a caption. For lblReadValue it is "4711 lblReadValue".
        const QString shown = QStringLiteral("4711 ") + label->objectName();
        label->setText(shown);
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(a11y->text(QAccessible::Value), shown);
        const QString name = a11y->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty() && name != shown, qPrintable(label->objectName()));
        // The text interface is what a Linux screen reader reads: the text, and where each
        // character stands, for a reader's review of it.
        QAccessibleTextInterface *text = a11y->textInterface();
        QVERIFY2(text, qPrintable(label->objectName()));
        QCOMPARE(text->characterCount(), shown.size());
        QCOMPARE(text->text(0, text->characterCount()), shown);
        // The end offset is exclusive, so 5 to 9 is four characters, the same as mid(5, 4): "lblR"
        // in "4711 lblReadValue".
        QCOMPARE(text->text(5, 9), shown.mid(5, 4));
        // Character positions are compared only where the label is shown and the whole text fits
        // its width; a longer text could be clipped or wrapped.
        if (label->isVisible() && label->width() >= label->fontMetrics().horizontalAdvance(shown)) {
            for (int i = 0; i < shown.size(); ++i) {
                const QRect at = text->characterRect(i);
                // A space may have an empty rectangle, but a character that can be seen may not.
                // For each rectangle that is not empty, the offset found at its centre must lead
                // back to the same character.
                QVERIFY2(!at.isEmpty() || shown[i].isSpace(), qPrintable(label->objectName()));
                if (!at.isEmpty())
                    QCOMPARE(text->offsetAtPoint(at.center()), i);
            }
        }
    }
    QVERIFY(fields > 0 || command == QLatin1String("RCS"));

    // Boxes and selectors expose what they hold.
    for (QLineEdit *edit : window->findChildren<QLineEdit *>()) {
        // Hidden line edits are left out, as a user cannot reach them.
        if (!edit->isVisible())
            continue;
        edit->setText(QStringLiteral("12"));
        QCOMPARE(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Value),
                 QStringLiteral("12"));
    }
}

// These are the commands whose rows in windows() list MSFlexGrid1. The grid tests take everything
// else they compare from the model, so the command is the only column.
void CommandWindowsTest::gridCellsAndHeadersAreReadable_data()
{
    QTest::addColumn<QString>("command");
    for (const char *command : {"RPD", "RSD", "RUP", "RTD"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

// Puts known values into the model and compares the accessible table with it: the size, every
// heading, and the first and last cell of every column.
void CommandWindowsTest::gridCellsAndHeadersAreReadable()
{
    QFETCH(QString, command);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<CommandWindow> window = open(command);
    auto *registers = qobject_cast<RegisterWindow *>(window.get());
    QVERIFY(registers);
    RegisterTableModel *model = registers->gridModel();
    // The name columns come first, so their number is also the index of the first value column:
    // with two of them, columns 0 and 1 hold names and column 2 holds values.
    const int valueColumn = model->nameColumns();
    // Each row gets its own value, "v0", "v1" and so on, so a cell read from the wrong row would
    // show.
    QStringList values;
    for (int r = 0; r < model->rowCount(); ++r)
        values << QStringLiteral("v%1").arg(r);
    model->setTexts(valueColumn, 0, values);

    auto *view = child<QTableView>(*window, QStringLiteral("MSFlexGrid1"));
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface *table = a11y->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), model->rowCount());
    QCOMPARE(table->columnCount(), model->columnCount());
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString header = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(table->columnDescription(c), header);
        for (const int r : {0, model->rowCount() - 1}) {
            QAccessibleInterface *cell = table->cellAt(r, c);
            QVERIFY(cell);
            QCOMPARE(cell->text(QAccessible::Name), model->text(r, c));
            const QList<QAccessibleInterface *> headers =
                cell->tableCellInterface()->columnHeaderCells();
            // Must hold before first() is called, which needs a list that is not empty.
            QCOMPARE(headers.size(), 1);
            // The name is copied out before the loop below deletes the interfaces it is read from.
            const QString headerName = headers.first()->text(QAccessible::Name);
            // Qt hands these out unowned: the cache takes them, and lets them go.
            for (QAccessibleInterface *made : headers)
                if (!QAccessible::uniqueId(made))
                    QAccessible::deleteAccessibleInterface(
                        QAccessible::registerAccessibleInterface(made));
            QCOMPARE(headerName, header);
        }
    }
    // The loop compares the accessible text with the model only. This ties it to the value put in
    // at the start, in the last row, where a missing row or a shift by one would show.
    QCOMPARE(table->cellAt(model->rowCount() - 1, valueColumn)->text(QAccessible::Name),
             values.last());
}

// Selects rows with the keyboard and the mouse, and expects the clipboard to hold the headings and
// the whole rows, name columns included, with tabs between cells and a line end after every line.
void CommandWindowsTest::gridCopiesTheSelectedRowsWithHeadings()
{
    QFETCH(QString, command);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<CommandWindow> window = open(command);
    RegisterTableModel *model = qobject_cast<RegisterWindow *>(window.get())->gridModel();
    const int valueColumn = model->nameColumns();
    QStringList values;
    for (int r = 0; r < model->rowCount(); ++r)
        values << QStringLiteral("%1").arg(r * 10);
    model->setTexts(valueColumn, 0, values);
    // Builds the text expected for one row from all its columns, though the test moves only within
    // the value column.
    const auto line = [model](int r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->text(r, c);
        return cells.join(u'\t');
    };
    QStringList headings;
    for (int c = 0; c < model->columnCount(); ++c)
        headings << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString heading = headings.join(u'\t');

    auto *view = child<QTableView>(*window, QStringLiteral("MSFlexGrid1"));
    view->setFocus();
    // Starts at row 1, and the two presses of Shift and Down extend the selection to rows 1, 2 and
    // 3. Row 0 stays out, so copying too much at the top would be noticed.
    view->setCurrentIndex(model->index(1, valueColumn));
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    // A row further down joins with Ctrl and a click, where the grid has scrolled it to.
    const QModelIndex far = model->index(model->rowCount() - 2, valueColumn);
    // visualRect gives a position within the viewport, so the row has to be scrolled into view
    // before its centre can be clicked. The grid needs at least six rows: with five, the last but
    // one is row 3, already selected, and the Ctrl click would take it out.
    view->scrollTo(far);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(far).center());
    QTest::keySequence(view, QKeySequence::Copy);
    QCOMPARE(
        QApplication::clipboard()->text(),
        QStringList({heading, line(1), line(2), line(3), line(model->rowCount() - 2)}).join(u'\n') +
            u'\n');
    // Row 2 holds 20, so a tab followed by "20" must be in the copy. The expected lines above come
    // from the same model as the copied text and would not show that the value was ever set.
    QVERIFY(QApplication::clipboard()->text().contains(u'\t' + values[2]));

    QTest::keySequence(view, QKeySequence::SelectAll);
    QTest::keySequence(view, QKeySequence::Copy);
    const QStringList all = QApplication::clipboard()->text().split(u'\n');
    QCOMPARE(all.size(), model->rowCount() + 2); // the headings, every row, the final line end
    QCOMPARE(all.first(), heading);
    // The headings take index 0, so row r stands at r + 1 and the last row at rowCount(). With ten
    // rows the split gives twelve parts: headings at 0, rows at 1 to 10, and an empty part after
    // the final line end.
    QCOMPARE(all[model->rowCount()], line(model->rowCount() - 1));
}

// A second view, frozenColumns, shows name columns over the left edge of the grid. The test first
// compares the two views at rest, then scrolls the grid and checks that the names keep their place
// and cover no cell brought into view.
void CommandWindowsTest::gridNameColumnsStayWhenValuesScroll()
{
    QFETCH(QString, command);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<CommandWindow> window = open(command);
    RegisterTableModel *model = qobject_cast<RegisterWindow *>(window.get())->gridModel();
    auto *view = child<QTableView>(*window, QStringLiteral("MSFlexGrid1"));
    auto *frozen = child<QTableView>(*window, QStringLiteral("frozenColumns"));
    QVERIFY(frozen->isVisible());
    // The frozen view must not take the focus, or it would be an extra Tab stop. It shares the
    // grid's selection model, so a selected row is marked in both views.
    QCOMPARE(frozen->focusPolicy(), Qt::NoFocus);
    QCOMPARE(frozen->selectionModel(), view->selectionModel());
    QVERIFY(!frozen->isColumnHidden(0));
    int frozenWidth = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (frozen->isColumnHidden(c))
            continue;
        // Only name columns may be frozen, though a name column may also be left to scroll. The
        // widths must match, and their sum is the x position in the grid where the names end.
        QVERIFY(c < model->nameColumns());
        QCOMPARE(frozen->columnWidth(c), view->columnWidth(c));
        frozenWidth += view->columnWidth(c);
    }
    // At exactly this width the frozen view covers its own columns and no part of the next one.
    QCOMPARE(frozen->width(), frozenWidth);
    QCOMPARE(frozen->geometry().left(), view->viewport()->geometry().left());

    // Each column that scrolls (the values, and a long name column that does not fit beside
    // the first) comes into sight beside the frozen names, which stay where they are, going
    // right and then back left.
    QList<int> columns;
    for (int c = 0; c < model->columnCount(); ++c)
        if (frozen->isColumnHidden(c))
            columns << c;
    // Appends the way back without repeating the last column: 2, 3, 4 becomes 2, 3, 4, 3, 2. Both
    // directions matter, because scrolling left is when a cell could stop underneath the names.
    // With a single column the index starts at -1 and nothing is added.
    for (int i = static_cast<int>(columns.size()) - 2; i >= 0; --i)
        columns << columns[i];
    for (const int c : std::as_const(columns)) {
        const QModelIndex cell = model->index(model->rowCount() / 2, c);
        view->scrollTo(cell);
        const QRect at = view->visualRect(cell);
        // Both edges are positions in the viewport. With names 120 wide and a viewport of 400, a
        // cell at 120 to 219 passes, while one starting at 100 is partly covered. right() is the
        // last pixel inside the cell, so it must be below the width.
        QVERIFY2(at.left() >= frozenWidth && at.right() < view->viewport()->width(),
                 qPrintable(QStringLiteral("column %1 at %2..%3, names %4 wide, grid %5")
                                .arg(c)
                                .arg(at.left())
                                .arg(at.right())
                                .arg(frozenWidth)
                                .arg(view->viewport()->width())));
        // The name cell stays at the left edge and level with its row, so the two views must also
        // scroll vertically in step.
        QCOMPARE(frozen->visualRect(model->index(cell.row(), 0)).left(), 0);
        QCOMPARE(frozen->visualRect(model->index(cell.row(), 0)).top(), at.top());
    }
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    QCOMPARE(frozen->visualRect(model->index(0, 0)).left(), 0);
}

// Uses the button as the reference: a click shows which bytes belong to a box, and Return in that
// box must then send the same bytes. Afterwards the other controls Tab can reach must send
// nothing.
void CommandWindowsTest::enterPressesOnlyItsFramesButton()
{
    QFETCH(QString, command);
    QFETCH(QStringList, fills);
    QFETCH(QStringList, enter);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<CommandWindow> window = open(command);
    // The newest link is taken only after the window is open, so it is the one this window writes
    // to.
    FakeSerialLink *port = fakes.last();

    QList<QWidget *> boxes;
    for (const auto &[boxName, buttonName] : pairs(enter)) {
        // The entries are set again before the click and before the key press, so both start from
        // the same input even if the first press changed a box.
        fill(*window, fills);
        const qsizetype before = port->written().size();
        child<QPushButton>(*window, buttonName)->click();
        QCOMPARE(port->written().size(), before + 1);
        const QByteArray byButton = port->lastWritten();

        fill(*window, fills);
        QWidget *box = child<QWidget>(*window, boxName);
        boxes << box;
        box->setFocus();
        // The key goes to whichever widget has the focus, as from a real keyboard, since in a
        // combo box that can be its inner editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Exactly one more write is allowed. A second one would mean that Enter had also pressed
        // another button.
        QCOMPARE(port->written().size(), before + 2);
        QCOMPARE(port->lastWritten(), byButton);
        QVERIFY(window->isVisible());
    }
    QVERIFY(messages.texts().isEmpty());

    // Enter on anything else presses nothing: not "Close", not another frame's button.
    fill(*window, fills);
    // What remains after the filter is visible, enabled and reachable by Tab, but is no line edit,
    // no button and none of the boxes tried above; the grid is one such control.
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // A focused button is pressed by Return itself: returnOrSpacePressesTheFocusedButton.
        if (boxes.contains(control) || !control->isVisible() || !control->isEnabled() ||
            !(control->focusPolicy() & Qt::TabFocus) || qobject_cast<QLineEdit *>(control) ||
            qobject_cast<QPushButton *>(control))
            continue;
        const qsizetype before = port->written().size();
        control->setFocus();
        // Key_Return is the main Enter key and Key_Enter the one on the keypad. Qt reports them
        // separately, so a handler for one of them may miss the other.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(control, key);
        QVERIFY2(port->written().size() == before, qPrintable(control->objectName()));
        QVERIFY2(window->isVisible(), qPrintable(control->objectName()));
    }
    QVERIFY(messages.texts().isEmpty());
}

// Gives each visible button the focus in turn, presses each key once, and expects one click on
// that button and none on any other.
void CommandWindowsTest::returnOrSpacePressesTheFocusedButton()
{
    QFETCH(QString, command);
    QFETCH(QStringList, fills);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    // A first window is opened only to list its visible buttons, and is gone at the end of the
    // block. Names are kept rather than pointers, because the buttons are deleted with their
    // window.
    QStringList buttons;
    {
        const std::unique_ptr<CommandWindow> window = open(command);
        for (QPushButton *button : window->findChildren<QPushButton *>())
            if (button->isVisible())
                buttons << button->objectName();
    }
    QVERIFY(buttons.contains(QStringLiteral("cmdClose")));

    // Each key on each button, in a window of its own, since "Close" closes it.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // A window with three buttons, such as WRP, is opened nine times in this loop, once for
        // each key and button.
        for (const QString &name : std::as_const(buttons)) {
            const std::unique_ptr<CommandWindow> window = open(command);
            fill(*window, fills);
            // Clicks are counted by name, and a button that is not pressed gets no entry.
            // Comparing the whole map therefore catches a wrong button, a second button and a
            // double click at once.
            QMap<QString, int> clicks;
            for (QPushButton *button : window->findChildren<QPushButton *>())
                connect(button, &QPushButton::clicked, window.get(),
                        [&clicks, button] { ++clicks[button->objectName()]; });
            auto *button = child<QPushButton>(*window, name);
            button->setFocus();
            QVERIFY(button->hasFocus());
            QTest::keyClick(button, key);
            QCOMPARE(clicks, (QMap<QString, int>{{name, 1}}));
            // Only "Close" may hide the window; after any other button it must still be open.
            QCOMPARE(window->isVisible(), name != QLatin1String("cmdClose"));
        }
    }
}

void CommandWindowsTest::opensWithTheFocusOnItsFirstControl()
{
    QFETCH(QString, command);
    QFETCH(QStringList, tab);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<CommandWindow> window = open(command);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    // The focus may be in the inner editor of an editable combo box, while the table names the
    // combo box itself.
    if (qobject_cast<QComboBox *>(focus->parentWidget()))
        focus = focus->parentWidget();
    QCOMPARE(focus->objectName(), tab.first());
    // Digits typed at once land in it.
    if (qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
        // Only the end of the text is compared, because the box may already hold something.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget())->text().endsWith(u'7'));
    }
}

// Starts at the first control of the tab column and notes the focused control before each press of
// Tab, so the list also includes the starting point.
void CommandWindowsTest::tabFollowsTheWindow()
{
    QFETCH(QString, command);
    QFETCH(QStringList, tab);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<CommandWindow> window = open(command);
    child<QWidget>(*window, tab.first())->setFocus();
    QStringList walked;
    // One step more than there are controls, so the walk has to come round to the first again. For
    // WHO it is cmdRead, cmdClose, cmdRead. An extra Tab stop in between would shift the list and
    // fail the comparison.
    for (int i = 0; i < tab.size() + 1; ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // An editable selector's editor stands for the selector.
        if (qobject_cast<QComboBox *>(focus->parentWidget()))
            focus = focus->parentWidget();
        walked << focus->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(walked, tab + QStringList{tab.first()});
}

// Checks the hand-over of the port: the main window lets go of it while a command window is open,
// and opens it again once Escape has closed that window.
void CommandWindowsTest::escapeClosesAndGivesThePortBack()
{
    QFETCH(QString, command);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    form.show();
    openMainWindowPort(form, 1);
    // The main window's link was made first, so it is at 0; the command window's link is then the
    // last.
    FakeSerialLink *mainPort = fakes.at(0);
    // Delivers a WHO reply between the control characters 2 and 3. The literal is split because a
    // hex escape takes in every hex digit after it: written in one piece, "\x02001" would be read
    // as a single character.
    mainPort->deliver("\x02"
                      "001WHO,OK,F/W V2.20\x03\r\n");
    QVERIFY(mainPort->portOpen());

    // A failing QVERIFY inside the lambda returns from the lambda only. The flag starts false and
    // is set in its last step, so the check after the call also shows that the lambda ran to its
    // end.
    bool closedByEscape = false;
    QVERIFY(inModalWindow(child<QPushButton>(form, QStringLiteral("cmd") + command),
                          [&](QWidget &window) {
                              QVERIFY(!mainPort->portOpen());
                              QVERIFY(fakes.last()->portOpen());
                              QTest::keyClick(&window, Qt::Key_Escape);
                              closedByEscape = !window.isVisible();
                          }));
    QVERIFY(closedByEscape);
    QVERIFY(mainPort->portOpen());
    // Two openings are expected: the one at the start of the test and the one after the command
    // window closed. A count of 1 would mean that the port was never given up.
    QCOMPARE(mainPort->openCount(), 2);
    QVERIFY(messages.texts().isEmpty());
}

// Checks the main window at whatever size and scale the screen has, so it decides at run time
// whether a scroll bar is expected.
void CommandWindowsTest::mainWindowFitsTheScreenAndScrolls()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    openMainWindowPort(form, 1);
    const QRect screen = form.screen()->availableGeometry();
    // frameGeometry includes the title bar and borders, and availableGeometry leaves out areas
    // such as a task bar, so the whole window must fit into the space that is really free.
    QVERIFY2(form.frameGeometry().height() <= screen.height() &&
                 form.frameGeometry().width() <= screen.width(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(form.frameGeometry().width())
                            .arg(form.frameGeometry().height())
                            .arg(screen.width())
                            .arg(screen.height())));
    auto *area = form.findChild<QScrollArea *>();
    QVERIFY(area);
    QWidget *page = area->widget();
    // At 200 % the page is taller than the screen; then it scrolls.
    const bool tall = page->height() > area->viewport()->height();
    // Checked both ways: a tall page needs the scroll bar, and a page that fits must not show one.
    QCOMPARE(area->verticalScrollBar()->isVisible(), tall);

    // Tab reaches every button and brings it into sight, "Quit" last.
    auto *portBox = child<QComboBox>(form, QStringLiteral("cmbPort"));
    portBox->setFocus();
    QStringList seen;
    // The limit of 40 steps ends the walk if the focus never reaches "Quit"; the checks after the
    // loop then fail instead of the test hanging.
    for (int i = 0; i < 40 && QApplication::focusWidget()->objectName() != "cmdQuit"; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        if (!qobject_cast<QPushButton *>(focus))
            continue;
        seen << focus->objectName();
        // The button's rectangle is moved into viewport coordinates, where the visible part of the
        // page is simply rect(). The whole button has to be inside, so one cut off at the edge
        // fails.
        const QRect inView(focus->mapTo(area->viewport(), QPoint(0, 0)), focus->size());
        QVERIFY2(area->viewport()->rect().contains(inView), qPrintable(focus->objectName()));
    }
    // The walk starts at the port selector and stops at "Quit", so a button that Tab passes over
    // leaves the count short. findChildren also returns hidden buttons, which the walk cannot
    // reach, so a hidden button would fail this too.
    QCOMPARE(seen.size(), page->findChildren<QPushButton *>().size());
    QCOMPARE(seen.last(), QStringLiteral("cmdQuit"));
}

// Opens each command window from its button on the main window, and checks that it is centred over
// the main window, lies wholly on the screen, and has its buttons inside its own area.
void CommandWindowsTest::opensCentredWithinTheScreen()
{
    QFETCH(QString, command);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect screen = form.screen()->availableGeometry();
    // Puts the main window in the middle, so a window centred on it has the most room on every
    // side. With a screen centre of (959, 539) and a form of 800 by 600, whose own centre is (399,
    // 299), the form moves to (560, 240).
    form.move(screen.center() - form.rect().center());
    openMainWindowPort(form, 1);
    fakes.at(0)->deliver("\x02"
                         "001WHO,OK,F/W V2.20\x03\r\n");

    QVERIFY(inModalWindow(
        child<QPushButton>(form, QStringLiteral("cmd") + command), [&](QWidget &window) {
            const QRect frame = window.frameGeometry();
            QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                            .arg(frame.x())
                                                            .arg(frame.y())
                                                            .arg(frame.width())
                                                            .arg(frame.height())));
            const QPoint off = frame.center() - form.frameGeometry().center();
            // Allows a small difference, as halving odd sizes rounds. The two offsets are added: 2
            // across and 1 down makes 3 and passes, 3 across and 2 down makes 5 and fails.
            QVERIFY2(off.manhattanLength() <= 4,
                     qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
            // Nothing the window holds lies outside it.
            for (QWidget *control : window.findChildren<QWidget *>()) {
                // Only visible buttons with a name are measured; labels, boxes and unnamed inner
                // widgets are passed over.
                if (!control->isVisible() || control->objectName().isEmpty() ||
                    !qobject_cast<QPushButton *>(control))
                    continue;
                // A page too tall for the screen scrolls: its controls
                // lie within the page.
                QWidget *page = &window;
                if (auto *area = window.findChild<QScrollArea *>())
                    page = area->widget();
                // Positions are taken relative to the page, not the viewport, so a button that is
                // scrolled out of sight still counts as inside.
                const QRect r(control->mapTo(page, QPoint(0, 0)), control->size());
                QVERIFY2(page->rect().contains(r), qPrintable(control->objectName()));
            }
        }));
}

// The macro supplies main() with a QApplication and runs the slots. The include after it brings in
// the meta-object code, which is needed here because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_MAIN(CommandWindowsTest)
#include "CommandWindowsTest.moc"
