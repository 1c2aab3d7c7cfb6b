#pragma once

#include "logging/PlotRequest.h"

#include <QProcess>
#include <QString>

// Runs vq742-plot, the helper beside vq742-cli that paints (vq742-cli itself has no Qt Gui),
// for `plot` and for `log --plot`. The helper's messages are said as vq742-cli's.
class PlotRunner
{
public:
    explicit PlotRunner(const PlotRequest &request);
    ~PlotRunner();
    PlotRunner(const PlotRunner &) = delete;
    PlotRunner &operator=(const PlotRunner &) = delete;

    // vq742-plot beside the program; false, with the reason, when it is not there.
    static bool helperFound(QString *error);

    // Draws the picture and waits for it; false, with the helper's reason.
    bool draw(QString *error);
    // Starts a redraw beside whatever the caller does, unless the last one is still going;
    // the last one's failure is said on standard error.
    void redrawBeside();
    // Waits for a redraw still going.
    void waitForRedraw();

private:
    static QString helperPath();
    bool finished(QString *error);
    void reportFinished();

    PlotRequest m_request;
    QProcess m_process;
    // A redraw beside the caller has ended, or may have, and was not said yet.
    bool m_unreported = false;
};
