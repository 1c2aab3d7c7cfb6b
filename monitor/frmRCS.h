#pragma once

#include "windows/CommandWindow.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// "RCS": a copy of the controller's display, written to "DispScr.BMP" and shown.
class frmRCS : public CommandWindow
{
    Q_OBJECT
public:
    explicit frmRCS(const LinkSettings &settings, QWidget *parent = nullptr);

private:
    void onRead();
    void onChunkStored(qint32 receivedCount);
    void paintProgress();
    void onFrameCompleted(const QByteArray &frame);

    QPushButton *m_read;
    QPushButton *m_close;
    QProgressBar *m_progress;
    QTimer *m_progressPaint;
    QLabel *m_picture;
};
