#include "Controls.h"
#include "FaultMatrix.h"
#include "monitor/DisplayCapture.h"

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QTest>

using namespace FaultMatrix;

namespace {
constexpr int Port = 4;
// The capture's 76814 bytes take 6.7 s at 115200 baud; paced four times as fast, the 33
// captures of the matrix fit into a minute. Every reply still lasts longer than the time-out.
constexpr int PaceBaud = 460800;

// Pixels of the simulator's screen that never change: its white frame, the red block, the
// ground and the colour bars. The last two are where the middle of the data lands: the rows
// arrive bottom row first, so data byte 38399 is the right end of row 120 and 38400 the left
// end of row 119.
constexpr QPoint Spots[] = {{1, 1},     {160, 238}, {10, 10},   {300, 20},  {27, 200},
                            {65, 200},  {103, 200}, {141, 200}, {179, 200}, {217, 200},
                            {255, 200}, {293, 200}, {319, 120}, {0, 119}};

QString colourName(quint8 pixel)
{
    const PixelColour c = pixelColour(pixel);
    return QColor(c.red, c.green, c.blue).name();
}

QString shownPicture(QWidget &window)
{
    const QPixmap pixmap = child<QLabel>(window, QStringLiteral("Picture1"))->pixmap();
    if (pixmap.isNull())
        return {};
    const QImage image = pixmap.toImage();
    QStringList colours;
    for (const QPoint &spot : Spots)
        colours << image.pixelColor(spot).name();
    return colours.join(u' ');
}

QList<CommandForm> forms()
{
    return {
        {.name = QStringLiteral("RCS"),
         .command = QStringLiteral("RCS"),
         .reply = "RCS",
         .reception = Reception::Counted,
         .replyLength = DisplayCapture::ReplyLength,
         .fill = [](QWidget &, int) {},
         .button = QStringLiteral("cmdRead"),
         .shown = shownPicture,
         .mark = [](QWidget &w) { child<QLabel>(w, QStringLiteral("Picture1"))->clear(); },
         .asSent =
             [](const QString &good) {
                 QStringList colours = good.split(u' ');
                 colours[colours.size() - 2] = colourName(10);
                 colours[colours.size() - 1] = colourName(2);
                 return colours.join(u' ');
             }},
    };
}
} // namespace

class CaptureFaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_bench.start()); }
    void faults_data() { m_bench.addRows(m_forms); }
    void faults() { m_bench.run(m_forms); }

private:
    Bench m_bench{Port, {QStringLiteral("--pace"), QString::number(PaceBaud)}, PaceBaud};
    const QList<CommandForm> m_forms = forms();
};

QTEST_MAIN(CaptureFaultsTest)
#include "CaptureFaultsTest.moc"
