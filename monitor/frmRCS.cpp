#include "monitor/frmRCS.h"

#include "monitor/CaptureFile.h"
#include "monitor/DisplayCapture.h"
#include "windows/Messages.h"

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

// The capture as the bitmap file shows it: rows arrive bottom row first. `pixels` holds every
// pixel.
QImage captureImage(QByteArrayView pixels)
{
    using namespace DisplayCapture;
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int row = 0; row < Height; ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(Height - 1 - row));
        for (int x = 0; x < Width; ++x) {
            const qsizetype i = qsizetype(row) * Width + x;
            const PixelColour c = pixelColour(quint8(pixels[i]));
            line[x] = qRgb(c.red, c.green, c.blue);
        }
    }
    return image;
}
} // namespace

frmRCS::frmRCS(const LinkSettings &settings, QWidget *parent) : CommandWindow(settings, parent)
{
    setObjectName(QStringLiteral("frmRCS"));
    setWindowTitle(QStringLiteral("RCS"));

    m_read = new QPushButton(QStringLiteral("Read"), this);
    m_read->setObjectName(QStringLiteral("cmdRead"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("cmdClose"));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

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
    const QByteArrayView pixels = capturePixels(frame);
    if (const auto error = writeCaptureFile(captureFilePath(), pixels)) {
        // The picture of the last capture that was written stays.
        Messages::show(this, *error);
        return;
    }
    if (pixels.size() != DisplayCapture::PixelCount)
        return;
    // Shown from the pixels just written, the file's picture: reading the file back would
    // cost as much again as writing it.
    m_picture->setPixmap(QPixmap::fromImage(captureImage(pixels)));
}
