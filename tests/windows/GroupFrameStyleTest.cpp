#include "windows/GroupFrameStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>

#include <cmath>

#include <memory>

// The group-box frame drawn without Fusion's picture, against the picture itself: the same
// boxes rendered with Fusion and with GroupFrameStyle, pixel by pixel. Likewise a view's cells,
// whose one-line texts GroupFrameStyle lays out itself.
class GroupFrameStyleTest : public QObject
{
    Q_OBJECT
private slots:
    void looksAsFusion_data();
    void looksAsFusion();
    void repaintOfFieldsLooksAsTheWholePaint_data();
    void repaintOfFieldsLooksAsTheWholePaint();
    void cellLooksAsFusion_data();
    void cellLooksAsFusion();
    void installsOnlyOverFusion();

private:
    static QImage render(QStyle &style, const QString &title, bool checkable, bool enabled,
                         QSize size, qreal ratio, const QRegion &region = {});
};

namespace {
// The largest difference between two pixels in one of their colour channels.
int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}
} // namespace

QImage GroupFrameStyleTest::render(QStyle &style, const QString &title, bool checkable,
                                   bool enabled, QSize size, qreal ratio, const QRegion &region)
{
    QWidget window;
    window.setStyle(&style);
    window.setPalette(style.standardPalette());
    auto *box = new QGroupBox(title, &window);
    box->setStyle(&style);
    box->setCheckable(checkable);
    box->setEnabled(enabled);
    box->setGeometry(QRect(QPoint(4, 4), size));
    window.resize(size + QSize(8, 8));
    QImage image((window.size() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(style.standardPalette().window().color());
    // A region is drawn from its bounding rectangle's corner, placed where it lies.
    window.render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
    return image;
}

void GroupFrameStyleTest::looksAsFusion_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");
    // The largest difference a pixel may show in a colour channel, along the sides and inside,
    // and near a corner: the corners are drawn round where the picture has them in steps, and
    // at 200 % the line is drawn sharp where the picture is scaled up soft.
    QTest::addColumn<int>("sideTolerance");
    QTest::addColumn<int>("cornerTolerance");

    QTest::newRow("titled") << "Port Setup" << false << true << QSize(180, 120) << 1.0 << 1 << 12;
    QTest::newRow("titled, disabled")
        << "Read" << false << false << QSize(180, 90) << 1.0 << 1 << 12;
    QTest::newRow("small") << "All Read" << false << true << QSize(40, 50) << 1.0 << 1 << 12;
    QTest::newRow("no title") << "" << false << true << QSize(120, 60) << 1.0 << 1 << 12;
    QTest::newRow("checkable") << "Write" << true << true << QSize(150, 80) << 1.0 << 1 << 12;
    QTest::newRow("titled, 200 %")
        << "Port Setup" << false << true << QSize(180, 120) << 2.0 << 6 << 16;
    QTest::newRow("no title, 200 %") << "" << false << true << QSize(120, 60) << 2.0 << 6 << 16;
}

void GroupFrameStyleTest::looksAsFusion()
{
    QFETCH(QString, title);
    QFETCH(bool, checkable);
    QFETCH(bool, enabled);
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    QFETCH(int, sideTolerance);
    QFETCH(int, cornerTolerance);

    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    GroupFrameStyle drawn(QStyleFactory::create(QStringLiteral("Fusion")));
    const QImage expected = render(*fusion, title, checkable, enabled, size, ratio);
    const QImage actual = render(drawn, title, checkable, enabled, size, ratio);
    QCOMPARE(actual.size(), expected.size());

    // The frame's corners in device pixels: the box's sides and bottom, and the top of the
    // picture's line up its left side (above it come the title or the check box).
    const QColor ground = fusion->standardPalette().window().color();
    const int left = int(4 * ratio);
    const int right = int((4 + size.width()) * ratio) - 1;
    const int bottom = int((4 + size.height()) * ratio) - 1;
    int top = bottom - int(8 * ratio);
    while (top > 0 && expected.pixelColor(left + int(ratio), top - 1) != ground)
        --top;
    QVERIFY2(expected.pixelColor(left + int(ratio), top) != ground, "Fusion drew no frame");
    // The picture keeps its corners in its 6-pixel margins.
    const int reach = int(6 * ratio) + 1;
    const auto nearCorner = [&](int x, int y) {
        return (std::abs(x - left) < reach || std::abs(x - right) < reach) &&
               (std::abs(y - top) < reach || std::abs(y - bottom) < reach);
    };
    int worst = 0;
    QPoint at;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb e = expected.pixel(x, y);
            const QRgb a = actual.pixel(x, y);
            const int d = channelDifference(e, a);
            const int allowed = nearCorner(x, y) ? cornerTolerance : sideTolerance;
            if (d > allowed && d - allowed > worst) {
                worst = d - allowed;
                at = {x, y};
            }
        }
    }
    if (worst > 0) {
        expected.save(QStringLiteral("groupframe-expected.png"));
        actual.save(QStringLiteral("groupframe-actual.png"));
    }
    QVERIFY2(worst == 0, qPrintable(QStringLiteral("pixel (%1, %2) differs by %3 more than allowed")
                                        .arg(at.x())
                                        .arg(at.y())
                                        .arg(worst)));
}

void GroupFrameStyleTest::repaintOfFieldsLooksAsTheWholePaint_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("100 %") << 1.0 << 0;
    QTest::newRow("200 %") << 2.0 << 0;
    // Bands end on half pixels, at other rows for a clipped repaint than for the whole.
    QTest::newRow("150 %") << 1.5 << 2;
}

// A reply repaints two columns of fields in a tall frame: the frame under them is filled in
// shorter bands then, and must look as it does when the whole window is painted.
void GroupFrameStyleTest::repaintOfFieldsLooksAsTheWholePaint()
{
    QFETCH(qreal, ratio);
    QFETCH(int, tolerance);
    GroupFrameStyle drawn(QStyleFactory::create(QStringLiteral("Fusion")));
    const QSize size(300, 420);
    QRegion fields;
    for (int row = 0; row < 16; ++row) {
        fields += QRect(120, 40 + 22 * row, 80, 20);
        fields += QRect(210, 40 + 22 * row, 80, 20);
    }
    const QImage whole = render(drawn, QStringLiteral("All Read"), false, true, size, ratio);
    const QImage repaint =
        render(drawn, QStringLiteral("All Read"), false, true, size, ratio, fields);
    int worst = 0;
    QPoint at;
    for (const QRect &field : fields) {
        const QRect pixels(
            QPoint(int(std::ceil(field.left() * ratio)), int(std::ceil(field.top() * ratio))),
            QPoint(int((field.right() + 1) * ratio) - 1, int((field.bottom() + 1) * ratio) - 1));
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QRgb w = whole.pixel(x, y);
                const QRgb r = repaint.pixel(x, y);
                const int d = channelDifference(w, r);
                if (d > worst) {
                    worst = d;
                    at = {x, y};
                }
            }
        }
    }
    QVERIFY2(
        worst <= tolerance,
        qPrintable(
            QStringLiteral("pixel (%1, %2) differs by %3").arg(at.x()).arg(at.y()).arg(worst)));
}

void GroupFrameStyleTest::cellLooksAsFusion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("width"); // 0: just as wide as the text needs
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<qreal>("ratio");

    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    const QString marks = QStringLiteral("B\u21B5D\u21B5F\u21B5H\u21B5J\u21B5L\u21B5N");
    const auto row = [](const char *name, const QString &text, int alignment, int width,
                        int rowHeight) -> QTestData & {
        return QTest::newRow(name) << text << alignment << width << rowHeight;
    };
    row("fits, left", "TEXT 001 0", left, 200, 22) << false << false << true << false << 1.0;
    row("line-break marks", marks, left, 200, 22) << false << false << true << false << 1.0;
    row("no-character marks", QStringLiteral("ctl\uFFFD\uFFFD mix"), left, 200, 22)
        << false << false << true << false << 1.0;
    row("right-aligned number", "1234.5", right, 90, 22) << false << false << true << false << 1.0;
    row("centred name", "DI Name 1", Qt::AlignCenter, 120, 22)
        << false << false << true << false << 1.0;
    row("at the top", "Parameter", Qt::AlignLeft | Qt::AlignTop, 120, 30)
        << false << false << true << false << 1.0;
    row("selected", marks, left, 200, 22) << true << false << true << false << 1.0;
    row("current, focused", marks, left, 200, 22) << true << true << true << false << 1.0;
    row("disabled", marks, left, 200, 22) << false << false << false << false << 1.0;
    row("right to left", QStringLiteral("\u05E9\u05DC\u05D5\u05DD 12"), left, 200, 22)
        << false << false << true << true << 1.0;
    row("row lower than the line", marks, left, 200, 9) << false << false << true << false << 1.0;
    row("just fits", "WWWW", left, 0, 22) << false << false << true << false << 1.0;
    row("elided", marks, right, 60, 22) << false << false << true << false << 1.0;
    row("200 %", marks, right, 200, 22) << true << false << true << false << 2.0;
}

// A view of one text: its cell drawn by GroupFrameStyle as by Fusion, in every state a grid shows.
void GroupFrameStyleTest::cellLooksAsFusion()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(int, width);
    QFETCH(int, rowHeight);
    QFETCH(bool, selected);
    QFETCH(bool, focused);
    QFETCH(bool, enabled);
    QFETCH(bool, rightToLeft);
    QFETCH(qreal, ratio);

    // A second row below, where a text too tall for its cell would spill.
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), text);
    model.setData(model.index(0, 0), alignment, Qt::TextAlignmentRole);
    if (width == 0) {
        // Exactly as wide as the text and its margins: the widest text that is not elided.
        width = int(std::ceil(QFontMetricsF(QApplication::font()).horizontalAdvance(text))) +
                2 * (QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    }
    const auto render = [&](QStyle &style) {
        QTableView view;
        view.setStyle(&style);
        view.setPalette(style.standardPalette());
        view.setModel(&model);
        // As a register grid has it: one line to a cell.
        view.setWordWrap(false);
        view.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        view.setEnabled(enabled);
        view.setFrameShape(QFrame::NoFrame);
        view.setShowGrid(false);
        view.horizontalHeader()->hide();
        view.verticalHeader()->hide();
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.verticalHeader()->setMinimumSectionSize(1);
        view.setColumnWidth(0, width);
        view.setRowHeight(0, rowHeight);
        view.setRowHeight(1, rowHeight);
        view.resize(width, 2 * rowHeight);
        if (selected)
            view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select);
        if (focused) {
            view.show();
            view.activateWindow();
            if (!QTest::qWaitForWindowActive(&view))
                return QImage();
            view.setFocus();
            view.setCurrentIndex(model.index(0, 0));
        }
        QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        view.viewport()->render(&image);
        return image;
    };
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    GroupFrameStyle drawn(QStyleFactory::create(QStringLiteral("Fusion")));
    const QImage expected = render(*fusion);
    const QImage actual = render(drawn);
    QVERIFY2(!expected.isNull() && !actual.isNull(), "the view did not become active");
    // The cell shows its text, not its ground alone.
    QImage ground = expected;
    ground.fill(expected.pixel(0, 0));
    QVERIFY2(expected != ground, "Fusion drew no text");
    if (actual != expected) {
        expected.save(QStringLiteral("cell-expected.png"));
        actual.save(QStringLiteral("cell-actual.png"));
    }
    QVERIFY(actual == expected);
}

void GroupFrameStyleTest::installsOnlyOverFusion()
{
    QApplication::setStyle(QStringLiteral("Windows"));
    GroupFrameStyle::installOverFusion();
    QCOMPARE(QApplication::style()->name(), QStringLiteral("windows"));
    QVERIFY(!qobject_cast<GroupFrameStyle *>(QApplication::style()));

    QApplication::setStyle(QStringLiteral("Fusion"));
    GroupFrameStyle::installOverFusion();
    auto *style = qobject_cast<GroupFrameStyle *>(QApplication::style());
    QVERIFY(style);
    QCOMPARE(style->baseStyle()->name(), QStringLiteral("fusion"));
}

QTEST_MAIN(GroupFrameStyleTest)
#include "GroupFrameStyleTest.moc"
