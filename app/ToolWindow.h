#pragma once

#include "station/StationSession.h"
#include "windows/CommandWindow.h"

#include <QElapsedTimer>
#include <QString>

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class RegisterGridView;

// What the fleet windows (backup, compare, restore) share: a station session on the window's
// own port, a progress bar with its count, rate and time left, a status line, and "Cancel"
// and "Close" at the foot. A time-out is retried rather than shown; what came of a run is said
// once on the status line. Escape cancels what runs and closes the window once it has
// stopped; with nothing running it closes at once.
class ToolWindow : public CommandWindow
{
    Q_OBJECT
public:
    ToolWindow(const LinkSettings &settings, const QString &title, QWidget *parent);

    void reject() override;

protected:
    StationSession &session() { return *m_session; }
    QString portLabel() const;
    // The window's own controls go here, above the progress bar.
    QVBoxLayout *body() const { return m_body; }
    // A control that is disabled while a run goes on.
    void addControl(QWidget *control) { m_controls << control; }
    // A table named `name` showing `model`, added to the body to take its room.
    RegisterGridView *addTable(const QString &name, QAbstractItemModel *model);
    // A button captioned `caption`, which is also its name for automation.
    QPushButton *addButton(const QString &caption);
    // The foot: the progress bar, its text, the status line, then `buttons` and "Cancel" and
    // "Close" in a row. Called once the body is filled, so that Tab goes top to bottom.
    void addFoot(const QList<QPushButton *> &buttons);
    // The window's first size: `characters` wide and `lines` high in its font, or the screen's
    // room if that is less.
    void openAtSize(int characters, int lines);
    // A "File" style box with its "Browse..." button in a row; `save` picks a file to write.
    // `caption` names the box; a second box of the window names its button after it too.
    QLineEdit *addFileRow(const QString &caption, bool save, bool nameButtonAfterBox = false);

    // A run starts: the controls but "Cancel" are disabled until finish(), which gives them back
    // the states they had. Called again while it runs, the count starts afresh at `total`.
    void begin(int total, const QString &unit);
    void advance();
    // Ends the run with one line on the status line.
    void finish(const QString &status);
    void showStatus(const QString &status);
    bool running() const { return m_running; }
    // Whether "Cancel" (or Escape) was pressed in the run now ending.
    bool cancelRequested() const { return m_cancelRequested; }
    // The session ran empty before the run ended: a cancel dropped what was queued and let the
    // request on the line end well.
    virtual void stopped() = 0;

private:
    void cancel();
    void showProgress();

    StationSession *m_session;
    QVBoxLayout *m_body;
    QProgressBar *m_progress = nullptr;
    QLabel *m_progressText = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_cancel = nullptr;
    QList<QWidget *> m_controls;
    // Which controls were enabled when the run began, as they are again when it ends.
    QList<bool> m_enabledBefore;
    QElapsedTimer m_clock;
    QString m_unit;
    int m_done = 0;
    int m_total = 0;
    bool m_running = false;
    bool m_cancelRequested = false;
    bool m_closeWhenStopped = false;
};
