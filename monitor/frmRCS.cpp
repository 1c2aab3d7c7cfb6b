#include "monitor/frmRCS.h"

#include "monitor/CaptureFile.h"
#include "monitor/DisplayCapture.h"
#include "windows/Messages.h"
#include "windows/ValueField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
// Often enough for the eye, seldom enough to cost nothing next to receiving.
constexpr int ProgressPaintMs = 50;

// The picture of a capture file's pixel data (captureFileRows): its last row is the top one.
QImage pictureOf(QByteArrayView rows)
{
    QImage image(DisplayCapture::Width, DisplayCapture::Height, QImage::Format_RGB32);
    const auto *in = reinterpret_cast<const uchar *>(rows.data());
    for (int y = DisplayCapture::Height - 1; y >= 0; --y) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < DisplayCapture::Width; ++x, in += 3)
            out[x] = qRgb(in[2], in[1], in[0]);
    }
    return image;
}
} // namespace

frmRCS::frmRCS(const LinkSettings &settings, QWidget *parent) : CommandWindow(settings, parent)
{
    setObjectName(QStringLiteral("frmRCS"));
    setWindowTitle(QStringLiteral("RCS"));

    m_read = makeButton(this, QStringLiteral("cmdRead"), QStringLiteral("Read"));
    m_close = makeButton(this, QStringLiteral("cmdClose"), QStringLiteral("Close"));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setAccessibleName(QStringLiteral("Capture progress"));

    m_progressPaint = new QTimer(this);
    m_progressPaint->setSingleShot(true);
    m_progressPaint->setInterval(ProgressPaintMs);
    connect(m_progressPaint, &QTimer::timeout, this, &frmRCS::paintProgress);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setFixedSize(DisplayCapture::Width, DisplayCapture::Height);
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture->setAutoFillBackground(true);
    QPalette black = m_picture->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_picture->setPalette(black);
    m_picture->setAccessibleName(QStringLiteral("Controller display"));
    m_picture->setAccessibleDescription(QStringLiteral("No copy of the display read yet"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_read);
    buttons->addWidget(m_progress, 1);
    buttons->addWidget(m_close);
    auto *layout = new QGridLayout(this);
    layout->addLayout(buttons, 0, 0);
    layout->addWidget(m_picture, 1, 0, Qt::AlignCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_read, &QPushButton::clicked, this, &frmRCS::onRead);
    connect(m_close, &QPushButton::clicked, this, &frmRCS::accept);
    connect(&exchange(), &Exchange::chunkStored, this, &frmRCS::onChunkStored);
    connect(&exchange(), &Exchange::frameCompleted, this, &frmRCS::onFrameCompleted);
}

void frmRCS::onRead()
{
    // The image already shown stays until a new capture replaces it.
    m_progress->setValue(0);
    paintProgress();
    exchange().sendCounted(buildRcsRequest(linkSettings().stationId), DisplayCapture::ReplyLength);
}

void frmRCS::onChunkStored(qint32 receivedCount)
{
    const int value = captureProgress(receivedCount);
    if (value == m_progress->value())
        return;
    // A progress bar repaints itself at once for every value it shows: on a fast line that is
    // a paint for nearly every chunk, several times the cost of receiving the capture. The
    // value is kept at once, the bar is painted at most every ProgressPaintMs.
    m_progress->setUpdatesEnabled(false);
    m_progress->setValue(value);
    if (value == 100)
        paintProgress();
    else if (!m_progressPaint->isActive())
        m_progressPaint->start();
}

void frmRCS::paintProgress()
{
    m_progressPaint->stop();
    m_progress->setUpdatesEnabled(true);
}

void frmRCS::onFrameCompleted(const QByteArray &frame)
{
    const QString path = captureFilePath();
    if (const auto error = writeCaptureFile(path, capturePixels(frame))) {
        // The picture of the last capture that was written stays.
        Messages::show(this, *error);
        return;
    }
    // The picture is the file's, read back. The file is the one just written, so it is read as
    // that alone: a general image reader would load its format plugins on the first capture
    // and take several times as long for each pixel.
    const QByteArray file = readCaptureFile(path);
    const QByteArrayView rows = captureFileRows(file);
    if (rows.isEmpty())
        return;
    const QImage image = pictureOf(rows);
    m_picture->setPixmap(QPixmap::fromImage(image));
    m_picture->setAccessibleDescription(
        QStringLiteral("Copy of the controller's display, %1 x %2 pixels, saved as %3")
            .arg(image.width())
            .arg(image.height())
            .arg(path));
}
