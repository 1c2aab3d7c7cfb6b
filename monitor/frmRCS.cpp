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
    exchange().sendCounted(buildRcsRequest(linkSettings().stationId), DisplayCapture::ReplyLength);
}

void frmRCS::onChunkStored(qint32 receivedCount)
{
    m_progress->setValue(captureProgress(receivedCount));
}

void frmRCS::onFrameCompleted(const QByteArray &frame)
{
    const QString path = captureFilePath();
    if (const auto error = writeCaptureFile(path, capturePixels(frame)))
        Messages::show(this, *error);
    // Read through QImage: QPixmap::load would serve a cached copy of an earlier capture of
    // the same size written within the same second.
    QImage image;
    if (image.load(path)) {
        m_picture->setPixmap(QPixmap::fromImage(image));
        m_picture->setAccessibleDescription(
            QStringLiteral("Copy of the controller's display, %1 x %2 pixels, saved as %3")
                .arg(image.width())
                .arg(image.height())
                .arg(path));
    }
}
