/*
 * Runs one job at a time over a station session and shows how far it has come. A derived window
 * fills the body, calls addFoot(), then opens a run with begin(), counts it with advance() and
 * ends it with finish(). While m_running is set, the widgets in m_controls are disabled, and
 * closing the window only asks the session to cancel. The session going idle then reaches
 * stopped(), and finish() restores the controls and carries out the close that was put off.
 */
#include "app/ToolWindow.h"

#include "windows/RegisterGridView.h"
#include "windows/ValueField.h"
#include "windows/WindowMetrics.h"

#include "logging/DurationText.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The display capture is the longest reply; a backup's is far shorter.
constexpr int ToolInBufferBytes = 128 * 1024;

} // namespace

ToolWindow::ToolWindow(const LinkSettings &settings, const QString &title, QWidget *parent)
    : CommandWindow(settings, parent, ToolInBufferBytes),
      m_session(new StationSession(port(), exchange(), settings.stationId,
                                   QStringLiteral("COM%1").arg(settings.portNumber), this)),
      m_body(new QVBoxLayout(this))
{
    setObjectName(title);
    setWindowTitle(title);
    setAccessibleName(title);
    setTimeoutMessageShown(false);
    setSizeGripEnabled(true);
    m_session->setFirmware(settings.firmwareVersion);
    // An idle session matters only while a run is open: once finish() has cleared m_running, the
    // signal is ignored and stopped() is not called.
    connect(m_session, &StationSession::idle, this, [this] {
        if (m_running)
            stopped();
    });
}

QString ToolWindow::portLabel() const
{
    return QStringLiteral("COM%1").arg(linkSettings().portNumber);
}

RegisterGridView *ToolWindow::addTable(const QString &name, QAbstractItemModel *model)
{
    auto *grid = new RegisterGridView(this);
    grid->setObjectName(name);
    grid->setAccessibleName(name);
    grid->setGridModel(model, 0);
    grid->verticalHeader()->hide();
    // Small enough for a window at 200 % on a 1366 x 768 screen; the window opens larger.
    grid->setMinimumSize(fontMetrics().averageCharWidth() * 40, fontMetrics().lineSpacing() * 4);
    m_body->addWidget(grid, 1);
    return grid;
}

QPushButton *ToolWindow::addButton(const QString &caption)
{
    QPushButton *button = makeButton(this, caption, caption);
    button->setAccessibleName(caption);
    return button;
}

QLineEdit *ToolWindow::addFileRow(const QString &caption, bool save, bool nameButtonAfterBox)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(caption);
    box->setAccessibleName(caption);
    QLabel *label = makeCaption(this, caption, box);
    const QString browseCaption = QStringLiteral("Browse...");
    // With the caption "File" the button is named "File Browse..." if nameButtonAfterBox is set
    // and "Browse..." if not; two rows without it would give two buttons the same name.
    QPushButton *browse = makeButton(
        this, nameButtonAfterBox ? caption + QLatin1Char(' ') + browseCaption : browseCaption,
        browseCaption);
    browse->setAccessibleName(browseCaption);
    browse->setAccessibleDescription(caption);
    connect(browse, &QPushButton::clicked, this, [this, box, caption, save] {
        const QString filter = QStringLiteral("Backup files (*.csv);;All files (*)");
        const QString path = save
                                 ? QFileDialog::getSaveFileName(this, caption, box->text(), filter)
                                 : QFileDialog::getOpenFileName(this, caption, box->text(), filter);
        // A cancelled dialog returns an empty path, and the box then keeps what it had.
        if (!path.isEmpty())
            box->setText(path);
    });
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(box, 1);
    row->addWidget(browse);
    m_body->addLayout(row);
    m_controls << box << browse;
    return box;
}

// begin() and finish() use the widgets made here, so this has to come before the first run. The
// caller has made `buttons` beforehand, and Qt's default Tab order follows creation, so they come
// before Cancel and Close.
void ToolWindow::addFoot(const QList<QPushButton *> &buttons)
{
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progressText = makeValueField(this, QStringLiteral("Progress text"), Qt::AlignLeft);
    m_progressText->setAccessibleName(QStringLiteral("Progress text"));
    m_status = makeValueField(this, QStringLiteral("Status"), Qt::AlignLeft);
    m_status->setAccessibleName(QStringLiteral("Status"));
    m_status->setWordWrap(true);
    m_body->addWidget(m_progress);
    m_body->addWidget(m_progressText);
    m_body->addWidget(m_status);

    m_cancel = addButton(QStringLiteral("Cancel"));
    m_cancel->setEnabled(false);
    QPushButton *close = addButton(QStringLiteral("Close"));
    auto *row = new QHBoxLayout;
    for (QPushButton *button : buttons) {
        row->addWidget(button);
        m_controls << button;
    }
    row->addStretch(1);
    row->addWidget(m_cancel);
    row->addWidget(close);
    m_body->addLayout(row);
    // Close is disabled during a run like the other controls; Cancel stays out of m_controls
    // because it is enabled just when they are not.
    m_controls << close;
    connect(m_cancel, &QPushButton::clicked, this, &ToolWindow::cancel);
    connect(close, &QPushButton::clicked, this, &ToolWindow::reject);
}

void ToolWindow::openAtSize(int characters, int lines)
{
    const QFontMetrics metrics = fontMetrics();
    // The screen's bound is applied last, so it wins even over the minimum size hint.
    const QSize wanted(metrics.averageCharWidth() * characters, metrics.lineSpacing() * lines);
    // Never beyond the screen: at 200 % on a small screen the window takes what there is, and
    // its tables are the part that gives.
    resize(wanted.expandedTo(minimumSizeHint()).boundedTo(screenGeometryFor(this).size()));
}

void ToolWindow::reject()
{
    if (!m_running) {
        QDialog::reject();
        return;
    }
    // The wish to close is noted before the cancel, so finish() finds it even if the session goes
    // idle within that call.
    m_closeWhenStopped = true;
    cancel();
}

void ToolWindow::cancel()
{
    if (!m_running)
        return;
    m_cancelRequested = true;
    m_session->cancel();
}

void ToolWindow::begin(int total, const QString &unit)
{
    m_done = 0;
    m_total = total;
    m_unit = unit;
    m_clock.start();
    showProgress();
    // Once the count is known, a run that has begun only starts its count afresh.
    if (m_running)
        return;
    m_running = true;
    m_cancelRequested = false;
    // The states are taken once, at the start of the run. Taken again on a later begin(), they
    // would read disabled, and finish() would leave the controls that way.
    m_enabledBefore.clear();
    for (QWidget *control : std::as_const(m_controls)) {
        m_enabledBefore << control->isEnabled();
        control->setEnabled(false);
    }
    m_cancel->setEnabled(true);
    m_cancel->setFocus();
    showStatus({});
}

void ToolWindow::advance()
{
    ++m_done;
    showProgress();
}

void ToolWindow::finish(const QString &status)
{
    m_running = false;
    m_cancel->setEnabled(false);
    // The two lists match by index; a control added during the run has no saved state and is
    // enabled.
    for (qsizetype i = 0; i < m_controls.size(); ++i)
        m_controls[i]->setEnabled(m_enabledBefore.value(i, true));
    showStatus(status);
    if (m_closeWhenStopped && !m_session->busy())
        QDialog::reject();
}

void ToolWindow::showStatus(const QString &status)
{
    showValue(m_status, status);
}

void ToolWindow::showProgress()
{
    // A total of 0 would give the range 0 to 0, which Qt draws as a busy bar without an end, so
    // the upper end is at least 1.
    m_progress->setRange(0, qMax(1, m_total));
    m_progress->setValue(m_done);
    const double seconds = m_clock.elapsed() / 1000.0;
    QString text = QStringLiteral("%1 of %2 %3").arg(m_done).arg(m_total).arg(m_unit);
    // Before the first step there is no rate to divide by. With 30 of 120 done after 15 s, the
    // rate is 2.0 a second and the 90 left take 45 s.
    if (m_done > 0 && seconds > 0) {
        const double rate = m_done / seconds;
        text += QStringLiteral(", %1 a second, %2 left")
                    .arg(rate, 0, 'f', 1)
                    .arg(clockText(qRound64((m_total - m_done) / rate)));
    }
    showValue(m_progressText, text);
}
